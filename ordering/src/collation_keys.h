// Sort keys of the collation order: a collation's key for each name, kept in
// large blocks, with its first 8 bytes in a word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "stop_check.h"
#include "vesmarin/internal/worker_pool.h"

namespace vesmarin {
class Collation;
}

namespace vesmarin::detail {

struct CollationKey {
  std::uint64_t head;  // the key's first 8 bytes, the first one highest
  const std::uint8_t* bytes;
  std::uint32_t length;
  std::uint32_t index;  // the name's position in the input
};

// Ranks two keys as the collation ranks their names. The bytes end with the
// key's only zero byte, so equal heads mean both keys ended within them or
// their first 8 bytes agree.
inline int CompareCollationKeys(const CollationKey& first, const CollationKey& second) noexcept {
  if (first.head != second.head) return first.head < second.head ? -1 : 1;
  if (first.length <= 8 || second.length <= 8) return 0;
  const int order =
      std::memcmp(first.bytes + 8, second.bytes + 8, std::min(first.length, second.length) - 8);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Storage for the sort keys of one thread, in large blocks that never move.
class KeyArena {
 public:
  // The first block holds `expected` bytes, later ones a megabyte at least.
  explicit KeyArena(std::size_t expected = 0) : nextBlock_(expected) {}

  // Room for at least `size` bytes at Free().
  std::uint8_t* Reserve(std::size_t size);
  std::size_t Free() const noexcept { return blockFree_; }
  void Commit(std::size_t size) noexcept {
    next_ += size;
    blockFree_ -= size;
  }

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::uint8_t* next_ = nullptr;
  std::size_t blockFree_ = 0;
  std::size_t nextBlock_;
};

// Makes the keys of names [begin, end) into keys[begin, end) with
// `collation`, which this thread alone uses. False when a key cannot be made.
// Throws EStopped once `stop` says so.
bool MakeCollationKeys(const Collation& collation, std::span<const std::string_view> names,
                       std::size_t begin, std::size_t end, KeyArena& arena,
                       std::span<CollationKey> keys, const StopCheck& stop = StopCheck());

// The keys of all `names` on up to `threads` threads, each with a clone of
// `collation` and an arena of its own in `arenas`; none when a key cannot be
// made, on `pool`'s threads (null: threads of its own). Throws EStopped once `stop` says so. The
// share of a thread that runs out of memory is made afterwards on the calling thread, which throws
// std::bad_alloc if it runs out too.
std::unique_ptr<CollationKey[]> MakeAllCollationKeys(const Collation& collation,
                                                     std::span<const std::string_view> names,
                                                     unsigned threads,
                                                     std::vector<KeyArena>& arenas,
                                                     const StopCheck& stop = StopCheck(),
                                                     internal::WorkerPool* pool = nullptr);

}  // namespace vesmarin::detail
