// How many threads the sorts of names start for a list: a thread is worth
// starting only for a share of names that costs more than starting it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>

namespace vesmarin::detail {

// Each thread gets this many names at least.
inline constexpr std::size_t kNamesPerThread = 1 << 13;

// A collation key costs about a microsecond: worth a thread of its own from
// this many names on.
inline constexpr std::size_t kCollationKeysPerThread = 1 << 10;

// The threads for `count` names at `perThread` names a thread at least, at
// most `asked` (0: as many as the machine runs at once), one at least.
inline unsigned ThreadsFor(std::size_t count, unsigned asked,
                           std::size_t perThread = kNamesPerThread) {
  if (asked == 0) asked = std::max(std::thread::hardware_concurrency(), 1u);
  return static_cast<unsigned>(std::clamp<std::size_t>(count / perThread, 1, asked));
}

}  // namespace vesmarin::detail
