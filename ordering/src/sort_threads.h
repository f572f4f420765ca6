// How many threads the sorts of names start for a list: a thread is worth
// starting only for a share of names that costs more than starting it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>

#include "vesmarin/cores.h"
#include "vesmarin/internal/worker_pool.h"

namespace vesmarin::detail {

// Each thread gets this many names at least.
inline constexpr std::size_t kNamesPerThread = 1 << 13;

// A collation key costs about a microsecond: worth a thread of its own from
// this many names on.
inline constexpr std::size_t kCollationKeysPerThread = 1 << 10;

// The threads for `count` names at `perThread` names a thread at least, at
// most `asked` (0: the cores the process may use, AvailableCores), one at
// least. The cores are counted only for a list long enough for two threads.
inline unsigned ThreadsFor(std::size_t count, unsigned asked,
                           std::size_t perThread = kNamesPerThread) {
  const std::size_t shares = count / perThread;
  if (shares <= 1) return 1;
  if (asked == 0) asked = AvailableCores();
  return static_cast<unsigned>(std::min<std::size_t>(shares, asked));
}

// The pool a sort's phases share: the caller's `given` one, or `own` made for
// the call with `threads` threads (started only when a phase asks for more
// than one).
inline internal::WorkerPool& PoolFor(internal::WorkerPool* given, unsigned threads,
                                     std::optional<internal::WorkerPool>& own) {
  return given != nullptr ? *given : own.emplace(threads);
}

}  // namespace vesmarin::detail
