// The collation of texts too long to hold, read through LongTextIterator.
// Two texts are compared by ucol_strcollIter, which passes over their equal
// start unit by unit, then keeps the collation elements of what follows
// until their first-level weights differ: it may read at most kCollateSpan
// bytes past the texts' equal start, so that it keeps a few MiB. Where it
// needs more (texts that differ early in an accent or letter case and have
// the same letters long after), the keys are compared a part at a time
// (ucol_nextSortKeyPart), which keeps no more than a part (at most 8 MiB)
// but reads each text from its start again for each part. The start of a key is made by
// ucol_nextSortKeyPart too, which stops reading once the key's first level
// fills the room asked for.
#include <unicode/ucol.h>

#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "icu_collation.h"
#include "long_text_iterator.h"
#include "vesmarin/exceptions.h"

namespace vesmarin {
namespace {

void CheckUtf8(bool readsLongTexts) {
  if (!readsLongTexts) {
    throw Exception("long lines are collated a block at a time only in UTF-8");
  }
}

void CheckStatus(UErrorCode status, const char* what) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  if (U_FAILURE(status)) throw Exception(std::string(what) + ": " + u_errorName(status));
}

// The bytes read and compared at a time, and what ucol_strcollIter may read
// past the texts' equal start.
constexpr std::size_t kBlock = 1 << 16;
constexpr std::uint64_t kCollateSpan = 1 << 18;
// The key's bytes a part holds where keys are compared a part at a time:
// twice as many for each part up to the largest, so that a text is read
// from its start again a few times over its first MiB of key, and once
// for each 8 MiB after that.
constexpr int32_t kFirstKeyPart = 1 << 20;
constexpr int32_t kLargestKeyPart = 1 << 23;

// The length of the bytes `first` and `second` share at their start.
std::uint64_t EqualStart(LongText& first, LongText& second) {
  std::string a(kBlock, '\0');
  std::string b(kBlock, '\0');
  const std::uint64_t size = std::min(first.Size(), second.Size());
  for (std::uint64_t at = 0; at < size;) {
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - at));
    const std::size_t got =
        std::min(first.Read(at, a.data(), room), second.Read(at, b.data(), room));
    if (got == 0) throw Exception("a long line ended before its length");
    const auto differ =
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(got), b.begin());
    if (differ.first != a.begin() + static_cast<std::ptrdiff_t>(got)) {
      return at + static_cast<std::uint64_t>(differ.first - a.begin());
    }
    at += got;
  }
  return size;
}

// A text's sort key a part at a time.
class KeyParts {
 public:
  KeyParts(const UCollator* collator, LongText& text) : collator_(collator), units_(text) {}

  // The next bytes, empty at the end; the key's zero byte last.
  std::string_view Next() {
    part_.clear();
    if (ended_) return part_;
    const int32_t room = size_;
    size_ = std::min(size_ * 2, kLargestKeyPart);
    part_.resize(static_cast<std::size_t>(room));
    UErrorCode status = U_ZERO_ERROR;
    const int32_t got =
        ucol_nextSortKeyPart(collator_, units_.Iterator(), state_,
                             reinterpret_cast<uint8_t*>(part_.data()), room, &status);
    units_.Rethrow();
    CheckStatus(status, "cannot make the key of a long line");
    part_.resize(static_cast<std::size_t>(got));
    if (got < room) {
      part_.push_back('\0');
      ended_ = true;
    }
    return part_;
  }

 private:
  const UCollator* collator_;
  detail::LongTextIterator units_;
  uint32_t state_[2] = {0, 0};
  int32_t size_ = kFirstKeyPart;  // the next part's
  std::string part_;
  bool ended_ = false;
};

// Compares the keys of `first` and `second` as memcmp, then their lengths.
int CompareKeyParts(const UCollator* collator, LongText& first, LongText& second) {
  KeyParts a(collator, first);
  KeyParts b(collator, second);
  std::string_view x = a.Next();
  std::string_view y = b.Next();
  for (;;) {
    if (x.empty() || y.empty()) return x.empty() == y.empty() ? 0 : x.empty() ? -1 : 1;
    const std::size_t size = std::min(x.size(), y.size());
    if (const int order = x.substr(0, size).compare(y.substr(0, size)); order != 0) {
      return order < 0 ? -1 : 1;
    }
    x.remove_prefix(size);
    y.remove_prefix(size);
    if (x.empty()) x = a.Next();
    if (y.empty()) y = b.Next();
  }
}

}  // namespace

int IcuCollation::CompareLong(LongText& first, LongText& second) const {
  CheckUtf8(ReadsLongTexts());
  const std::uint64_t equal = EqualStart(first, second);
  detail::LongTextIterator left(first);
  detail::LongTextIterator right(second);
  left.Limit(equal + kCollateSpan);
  right.Limit(equal + kCollateSpan);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      ucol_strcollIter(collator_.get(), left.Iterator(), right.Iterator(), &status);
  left.Rethrow();
  right.Rethrow();
  CheckStatus(status, "cannot compare long lines");
  if (left.Cut() || right.Cut()) return CompareKeyParts(collator_.get(), first, second);
  return static_cast<int>(result);
}

std::size_t IcuCollation::LongKeyStart(LongText& text, std::uint8_t* key, std::size_t room) const {
  CheckUtf8(ReadsLongTexts());
  if (room == 0) return 0;
  detail::LongTextIterator units(text);
  uint32_t state[2] = {0, 0};
  const auto count =
      static_cast<int32_t>(std::min<std::size_t>(room, std::numeric_limits<int32_t>::max() - 1));
  UErrorCode status = U_ZERO_ERROR;
  const int32_t got =
      ucol_nextSortKeyPart(collator_.get(), units.Iterator(), state, key, count, &status);
  units.Rethrow();
  CheckStatus(status, "cannot make the key of a long line");
  // A part that does not fill the room ends the key: its zero byte, which
  // ucol_getSortKey writes last, comes after it.
  if (got < count) {
    key[got] = 0;
    return static_cast<std::size_t>(got) + 1;
  }
  return static_cast<std::size_t>(got);
}

}  // namespace vesmarin
