#include "collation_keys.h"

#include <algorithm>
#include <functional>
#include <new>
#include <utility>

#include "vesmarin/collation.h"
#include "vesmarin/internal/crew.h"
#include "vesmarin/internal/large_pages.h"

namespace vesmarin::detail {

std::uint8_t* KeyArena::Reserve(std::size_t size) {
  if (blockFree_ < size) {
    const std::size_t blockSize = std::max(size, nextBlock_);
    nextBlock_ = std::max<std::size_t>(nextBlock_, 1 << 20);
    // Uninitialised, as std::make_unique_for_overwrite (not in emscripten's
    // libc++) would leave it.
    blocks_.push_back(std::unique_ptr<std::uint8_t[]>(new std::uint8_t[blockSize]));
    next_ = blocks_.back().get();
    blockFree_ = blockSize;
  }
  return next_;
}

bool MakeCollationKeys(const Collation& collation, std::span<const std::string_view> names,
                       std::size_t begin, std::size_t end, KeyArena& arena,
                       std::span<CollationKey> keys, const StopCheck& stop) {
  if (arena.Free() == 0) {
    // Keys take about two bytes a byte of the name, and some more.
    std::size_t bytes = 0;
    for (std::size_t k = begin; k < end; ++k) bytes += 2 * names[k].size() + 16;
    arena = KeyArena(bytes);
  }
  // A name met a moment ago has its key already: lists of repeated names
  // cost a hash each instead of a collation key each.
  struct Recent {
    std::string_view name;
    std::size_t key = 0;  // 1 + the position whose key it has; 0 for none
  };
  constexpr std::size_t kRecent = 1 << 10;
  std::vector<Recent> recent(kRecent);
  const std::hash<std::string_view> hash;
  for (std::size_t k = begin; k < end; ++k) {
    stop.At(k - begin);
    const std::string_view name = names[k];
    Recent& seen = recent[hash(name) % kRecent];
    if (seen.key != 0 && seen.name == name) {
      keys[k] = keys[seen.key - 1];
      keys[k].index = static_cast<std::uint32_t>(k);
      continue;
    }
    seen = {name, k + 1};
    // A guess that holds the key of most names; a longer key is made again.
    std::uint8_t* bytes = arena.Reserve(4 * name.size() + 64);
    std::size_t size = collation.SortKey(name, bytes, arena.Free());
    if (size == 0) return false;
    if (size > arena.Free()) {
      bytes = arena.Reserve(size);
      size = collation.SortKey(name, bytes, size);
      if (size == 0 || size > arena.Free() || size > UINT32_MAX) return false;
    }
    arena.Commit(size);
    CollationKey& key = keys[k];
    key = {0, bytes, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(k)};
    for (std::uint32_t b = 0; b < 8 && b < key.length; ++b) {
      key.head |= std::uint64_t{bytes[b]} << (56 - 8 * b);
    }
  }
  return true;
}

std::unique_ptr<CollationKey[]> MakeAllCollationKeys(
    const Collation& collation, std::span<const std::string_view> names, unsigned threads,
    std::vector<KeyArena>& arenas, const StopCheck& stop, internal::WorkerPool* pool) {
  const std::size_t n = names.size();
  auto buffer = internal::MakeLargeArray<CollationKey>(n);
  arenas = std::vector<KeyArena>(threads);
  enum Made : char { kMade, kNoKey, kNoMemory };
  std::vector<Made> made(threads, kMade);
  auto slice = [&](unsigned which) {
    return std::pair(n * which / threads, n * (which + 1) / threads);
  };
  internal::RunSlices(pool, threads, [&](unsigned which) {
    const auto [begin, end] = slice(which);
    try {
      const std::unique_ptr<Collation> own = collation.Clone();
      if (!MakeCollationKeys(*own, names, begin, end, arenas[which], {buffer.get(), n}, stop)) {
        made[which] = kNoKey;
      }
    } catch (const std::bad_alloc&) {
      made[which] = kNoMemory;
      arenas[which] = KeyArena();
    }
  });
  // A thread that ran out of memory leaves its share to this one, once the
  // others have given back what they held for the work.
  for (unsigned which = 0; which < threads; ++which) {
    if (made[which] != kNoMemory) continue;
    const auto [begin, end] = slice(which);
    made[which] =
        MakeCollationKeys(collation, names, begin, end, arenas[which], {buffer.get(), n}, stop)
            ? kMade
            : kNoKey;
  }
  if (std::find(made.begin(), made.end(), kNoKey) != made.end()) buffer.reset();
  return buffer;
}

}  // namespace vesmarin::detail
