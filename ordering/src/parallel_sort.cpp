// The parallel sorts sort a vector of keys, one per name, that remembers each
// name's position before the sort; the quicksort steps run on the keys, and the
// items are put into the keys' order at the end. A key compares with the same
// sign as the list's comparison of the two names, so every pass exchanges the
// same positions as the sequential sort and equal names end up where it puts
// them.
//
// After the first pass over [0, n-1] the parts [0, j] and [i, n-1] are
// independent: a pass over a range only reads and exchanges inside it, since
// under both orders a name equals itself and the scans stop at the pivot. Parts
// wait in a shared queue; each thread takes one, cuts it by a pass while it is
// long and sorts it with the sequential steps once it is short.
#include "vesmarin/parallel_sort.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "vesmarin/detail/quicksort.h"
#include "vesmarin/detail/slices.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

#ifndef _WIN32
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include "icu_collation.h"
#endif

namespace vesmarin {
namespace {

// Each thread gets this many names at least: below that, starting a thread
// costs more than it saves.
constexpr std::size_t kNamesPerThread = 1 << 11;
// Parts shorter than this are sorted by one thread without further cutting.
constexpr int kSmallestSharedPart = 1 << 12;

unsigned ThreadCount(unsigned threads, std::size_t count) {
  if (threads == 0) threads = std::thread::hardware_concurrency();
  const std::size_t most = count / kNamesPerThread;
  return static_cast<unsigned>(std::clamp<std::size_t>(most, 1, std::max(threads, 1u)));
}

// The ranges that still have to be sorted, shared by the sorting threads.
class PartQueue {
 public:
  using Part = std::pair<int, int>;

  void Push(Part part) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(part);
    }
    wake_.notify_one();
  }

  // Waits for a part; false when every part is done or a thread failed.
  bool Take(Part& part) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return failed_ || !pending_.empty() || busy_ == 0; });
    if (failed_ || pending_.empty()) return false;
    part = pending_.back();
    pending_.pop_back();
    ++busy_;
    return true;
  }

  // Ends the work on a part that Take gave.
  void Done() {
    std::lock_guard lock(mutex_);
    if (--busy_ == 0 && pending_.empty()) wake_.notify_all();
  }

  void Fail(std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      if (!failed_) error_ = std::move(error);
      failed_ = true;
    }
    wake_.notify_all();
  }

  void RethrowError() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Part> pending_;
  int busy_ = 0;
  bool failed_ = false;
  std::exception_ptr error_;
};

// The quicksort steps over `keys`, compare(a, b) giving the sign that the
// list's comparison gives for the names of a and b.
template <class Key, class Compare>
void SortKeys(std::span<Key> keys, const Compare& compare, unsigned threads) {
  const int right = static_cast<int>(keys.size()) - 1;
  if (right < 1) return;
  auto comparePositions = [&keys, &compare](int i, int j) {
    return compare(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(j)]);
  };
  auto exchange = [&keys](int i, int j) {
    std::swap(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(j)]);
  };

  // The first pass compares every name, on this thread.
  const detail::PartitionEnds ends = detail::PartitionPass(0, right, comparePositions, exchange);
  if (threads <= 1) {
    if (0 < ends.j) detail::QuickSort(0, ends.j, comparePositions, exchange);
    if (ends.i < right) detail::QuickSort(ends.i, right, comparePositions, exchange);
    return;
  }

  const int shared = std::max(kSmallestSharedPart, static_cast<int>(keys.size() / (threads * 16)));
  PartQueue queue;
  if (0 < ends.j) queue.Push({0, ends.j});
  if (ends.i < right) queue.Push({ends.i, right});
  auto work = [&] {
    PartQueue::Part part;
    while (queue.Take(part)) {
      try {
        const auto [l, r] = part;
        if (r - l < shared) {
          detail::QuickSort(l, r, comparePositions, exchange);
        } else {
          const detail::PartitionEnds cut = detail::PartitionPass(l, r, comparePositions, exchange);
          if (l < cut.j) queue.Push({l, cut.j});
          if (cut.i < r) queue.Push({cut.i, r});
        }
      } catch (...) {
        queue.Fail(std::current_exception());
      }
      queue.Done();
    }
  };
  {
    std::vector<std::jthread> workers;
    try {
      for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    } catch (...) {
      // Fewer threads than asked for: the ones started and this one finish.
    }
    work();
  }
  queue.RethrowError();
}

// Room for `count` keys, left unset so that the threads that make the keys
// are the first to touch their memory.
template <class Key>
std::unique_ptr<Key[]> KeyBuffer(std::size_t count) {
  static_assert(std::is_trivially_default_constructible_v<Key>);
  return std::unique_ptr<Key[]>(new Key[count]);
}

// Puts the items of `list` into the order of `keys`, whose `index` is each
// name's position before the sort, moving them on `threads` threads.
template <class Key>
void ApplyOrder(TStringList& list, std::span<const Key> keys, unsigned threads) {
  std::vector<TStringList::Item>& items = list.Items();
  std::vector<TStringList::Item> sorted(items.size());
  detail::ForEachSlice(keys.size(), threads, [&](unsigned, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) sorted[k] = std::move(items[keys[k].index]);
  });
  items.swap(sorted);
}

// ---- The custom order ----

constexpr bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

constexpr unsigned char Upper(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20) : byte;
}

int CompareUpper(const char* first, std::uint32_t firstLength, const char* second,
                 std::uint32_t secondLength) noexcept {
  const std::uint32_t common = std::min(firstLength, secondLength);
  for (std::uint32_t k = 0; k < common; ++k) {
    const unsigned char a = Upper(first[k]);
    const unsigned char b = Upper(second[k]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (firstLength == secondLength) return 0;
  return firstLength < secondLength ? -1 : 1;
}

// The upper-cased bytes [begin, end) of `name`, at most 16, packed into two
// words, the first byte highest, zeros after the end. Two texts whose packed
// words differ rank as the texts do: where the words first differ, either both
// hold a byte of their text, or one text has ended and the other has a byte
// that is not zero there, so the shorter one orders first either way.
struct Packed {
  std::uint64_t high;
  std::uint64_t low;

  auto operator<=>(const Packed&) const = default;
};

// Sets byte `at` (0-15) of `packed`, which was zero.
void Put(Packed& packed, std::uint32_t at, unsigned char byte) noexcept {
  std::uint64_t& word = at < 8 ? packed.high : packed.low;
  word |= std::uint64_t{byte} << (56 - 8 * (at % 8));
}

Packed Pack(const std::string& name, std::uint32_t begin, std::uint32_t end) noexcept {
  Packed packed{0, 0};
  const std::uint32_t stop = std::min(end, begin + 16);
  for (std::uint32_t k = begin; k < stop; ++k) Put(packed, k - begin, Upper(name[k]));
  return packed;
}

// A name cut into its pieces, in place, with two packed heads:
//  - `head`: for a prefix of at most 11 bytes, the prefix, a zero byte and the
//    number's 4 bytes, the highest first, so that one comparison of the heads
//    ranks prefix and number together; for a longer prefix, its first 16
//    bytes. A short prefix meets a byte of a long one where the short one's
//    zero byte stands, so the two kinds of head never tie and rank as the
//    prefixes do;
//  - `suffixHead`: the first 16 bytes of the suffix.
// A name with a zero byte among its first 12 prefix bytes, or with a number
// that does not convert, is compared by CompareNames itself.
struct CustomKey {
  Packed head;
  Packed suffixHead;
  const char* name;
  std::uint32_t prefixLength;
  std::uint32_t suffixBegin;
  std::uint32_t suffixLength;
  std::int32_t number;
  std::uint32_t index;
  bool odd;

  std::string_view Name() const { return {name, std::size_t{suffixBegin} + suffixLength}; }
};

constexpr std::uint32_t kShortPrefix = 11;

CustomKey MakeCustomKey(const std::string& name, std::uint32_t index) {
  const auto size = static_cast<std::uint32_t>(name.size());
  std::uint32_t k = 0;
  while (k < size && !IsDigit(name[k])) ++k;
  const std::uint32_t prefixLength = k;
  std::int64_t value = 0;
  while (k < size && IsDigit(name[k])) {
    if (value <= std::numeric_limits<std::int32_t>::max()) value = value * 10 + (name[k] - '0');
    ++k;
  }
  const bool converts = value <= std::numeric_limits<std::int32_t>::max();
  const auto number = static_cast<std::int32_t>(converts ? value : -1);
  const std::string_view lead(name.data(), std::min(prefixLength, kShortPrefix + 1));
  CustomKey key{Pack(name, 0, prefixLength),
                Pack(name, k, size),
                name.data(),
                prefixLength,
                k,
                size - k,
                number,
                index,
                !converts || lead.find('\0') != std::string_view::npos};
  if (prefixLength <= kShortPrefix) {
    // Bytes prefixLength + 1 to prefixLength + 4 of the 16 hold the number.
    const auto value32 = static_cast<std::uint32_t>(number);
    for (std::uint32_t b = 0; b < 4; ++b) {
      Put(key.head, prefixLength + 1 + b, static_cast<unsigned char>(value32 >> (24 - 8 * b)));
    }
  }
  return key;
}

// The pieces that start at `first` and `second`, whose packed heads are equal:
// both end within their first 16 bytes, or those agree. The name's bytes are
// read only when both pieces are longer.
int CompareAfterHeads(const char* first, std::uint32_t firstLength, const char* second,
                      std::uint32_t secondLength) noexcept {
  const std::uint32_t start = std::min({16u, firstLength, secondLength});
  return CompareUpper(first + start, firstLength - start, second + start, secondLength - start);
}

int CompareCustomKeys(const CustomKey& first, const CustomKey& second) {
  // CompareNames also raises the error of a number that does not convert.
  if (first.odd || second.odd) return CompareNames(first.Name(), second.Name());
  if (first.head != second.head) return first.head < second.head ? -1 : 1;
  if (first.prefixLength > kShortPrefix) {  // both long, their first 16 bytes equal
    if (const int order =
            CompareAfterHeads(first.name, first.prefixLength, second.name, second.prefixLength)) {
      return order;
    }
    if (first.number != second.number) return first.number < second.number ? -1 : 1;
  }
  if (first.suffixHead != second.suffixHead) return first.suffixHead < second.suffixHead ? -1 : 1;
  return CompareAfterHeads(first.name + first.suffixBegin, first.suffixLength,
                           second.name + second.suffixBegin, second.suffixLength);
}

#ifndef _WIN32
// ---- The default order ----

// A collation sort key: its bytes end with the only zero byte in it, so two
// keys rank by their bytes as the collation ranks the names. `head` holds the
// first 8 bytes, the first one highest.
struct CollationKey {
  std::uint64_t head;
  const std::uint8_t* bytes;
  std::uint32_t length;
  std::uint32_t index;
};

int CompareCollationKeys(const CollationKey& first, const CollationKey& second) noexcept {
  if (first.head != second.head) return first.head < second.head ? -1 : 1;
  // Equal heads: both keys end within them, or their first 8 bytes agree.
  if (first.length <= 8 || second.length <= 8) return 0;
  const int order =
      std::memcmp(first.bytes + 8, second.bytes + 8, std::min(first.length, second.length) - 8);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Storage for the sort keys of one thread, in large blocks that never move.
class KeyArena {
 public:
  // Room for at least `size` bytes at Free().
  std::uint8_t* Reserve(std::size_t size) {
    if (blockFree_ < size) {
      const std::size_t blockSize = std::max<std::size_t>(size, 1 << 20);
      blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(blockSize));
      next_ = blocks_.back().get();
      blockFree_ = blockSize;
    }
    return next_;
  }
  std::size_t Free() const noexcept { return blockFree_; }
  void Commit(std::size_t size) noexcept {
    next_ += size;
    blockFree_ -= size;
  }

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::uint8_t* next_ = nullptr;
  std::size_t blockFree_ = 0;
};

struct CollatorCloser {
  void operator()(UCollator* collator) const noexcept { ucol_close(collator); }
};

// Makes the sort keys of names [begin, end) with its own copy of `collator`.
// False when one of them cannot be made.
bool MakeCollationKeys(const UCollator* collator, const std::vector<TStringList::Item>& items,
                       std::size_t begin, std::size_t end, KeyArena& arena,
                       std::span<CollationKey> keys) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCollator, CollatorCloser> clone(ucol_clone(collator, &status));
  if (U_FAILURE(status) || !clone) return false;
  std::vector<UChar> utf16;
  for (std::size_t k = begin; k < end; ++k) {
    const std::string& name = items[k].name;
    if (name.size() >= std::numeric_limits<std::int32_t>::max() / 4) return false;
    // Ill-formed UTF-8 reads as U+FFFD, as the collation reads it.
    utf16.resize(std::max<std::size_t>(name.size(), 1));
    int32_t length = 0;
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length, name.data(),
                         static_cast<int32_t>(name.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return false;
    // A guess that holds the key of most names; a longer key is made again.
    std::size_t room = 4 * static_cast<std::size_t>(length) + 64;
    std::uint8_t* bytes = arena.Reserve(room);
    int32_t size =
        ucol_getSortKey(clone.get(), utf16.data(), length, bytes,
                        static_cast<int32_t>(std::min<std::size_t>(arena.Free(), 1u << 30)));
    if (size <= 0) return false;
    if (static_cast<std::size_t>(size) > arena.Free()) {
      bytes = arena.Reserve(static_cast<std::size_t>(size));
      size = ucol_getSortKey(clone.get(), utf16.data(), length, bytes, size);
      if (size <= 0) return false;
    }
    arena.Commit(static_cast<std::size_t>(size));
    CollationKey& key = keys[k];
    key = {0, bytes, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(k)};
    for (std::uint32_t b = 0; b < 8 && b < key.length; ++b) {
      key.head |= std::uint64_t{bytes[b]} << (56 - 8 * b);
    }
  }
  return true;
}
#endif

}  // namespace

void ParallelCustomSort(TStringList& list, unsigned threads) {
  if (list.Sorted() || list.Count() < 2) return;
  const std::vector<TStringList::Item>& items = list.Items();
  const bool shortNames = std::all_of(items.begin(), items.end(), [](const auto& item) {
    return item.name.size() <= std::numeric_limits<std::uint32_t>::max();
  });
  if (!shortNames) {
    list.CustomSort(CustomCompare);
    return;
  }
  UpdateBracket bracket(list);
  threads = ThreadCount(threads, items.size());
  const std::unique_ptr<CustomKey[]> buffer = KeyBuffer<CustomKey>(items.size());
  const std::span<CustomKey> keys(buffer.get(), items.size());
  detail::ForEachSlice(items.size(), threads, [&](unsigned, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      keys[k] = MakeCustomKey(items[k].name, static_cast<std::uint32_t>(k));
    }
  });
  SortKeys(
      keys, [](const CustomKey& a, const CustomKey& b) { return CompareCustomKeys(a, b); },
      threads);
  ApplyOrder<CustomKey>(list, keys, threads);
}

void ParallelDefaultSort(TStringList& list, unsigned threads) {
  if (list.Sorted() || list.Count() < 2) return;
#ifndef _WIN32
  const auto* collation = dynamic_cast<const IcuCollation*>(&list.DefaultCollation());
  if (collation != nullptr) {
    const std::vector<TStringList::Item>& items = list.Items();
    threads = ThreadCount(threads, items.size());
    const std::unique_ptr<CollationKey[]> buffer = KeyBuffer<CollationKey>(items.size());
    const std::span<CollationKey> keys(buffer.get(), items.size());
    std::vector<KeyArena> arenas(threads);
    std::vector<char> made(threads, 0);
    detail::ForEachSlice(
        items.size(), threads, [&](unsigned slice, std::size_t begin, std::size_t end) {
          made[slice] =
              MakeCollationKeys(collation->Handle(), items, begin, end, arenas[slice], keys);
        });
    if (std::all_of(made.begin(), made.end(), [](char ok) { return ok != 0; })) {
      UpdateBracket bracket(list);
      SortKeys(
          keys,
          [](const CollationKey& a, const CollationKey& b) { return CompareCollationKeys(a, b); },
          threads);
      ApplyOrder<CollationKey>(list, keys, threads);
      return;
    }
  }
#endif
  list.Sort();
}

}  // namespace vesmarin
