// How many threads a pass over a list of names is worth.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>

namespace vesmarin::detail {

// Each thread gets this many names at least: below that, starting a thread
// costs more than it saves.
inline constexpr std::size_t kNamesPerThread = 1 << 13;

// Threads for `count` names, at most `asked` (0: one per core), each with
// `perThread` names or more; one at least.
inline unsigned ThreadsFor(std::size_t count, unsigned asked,
                           std::size_t perThread = kNamesPerThread) {
  if (asked == 0) asked = std::max(std::thread::hardware_concurrency(), 1u);
  return static_cast<unsigned>(std::clamp<std::size_t>(count / perThread, 1, asked));
}

}  // namespace vesmarin::detail
