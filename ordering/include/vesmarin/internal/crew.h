// Work cut into slices that threads share: on the caller's pool of workers
// (worker_pool.h) where it gives one, else on a pool made for the call. A
// thread that cannot be started leaves its share to the threads that did
// start, down to the calling thread alone, so the work is always done.
#pragma once

#include <cstddef>

#include "vesmarin/internal/worker_pool.h"

namespace vesmarin::internal {

// Runs work(slice) for every slice from 0 to slices - 1 on up to `slices`
// threads, the caller's among them: those of `pool`, or of a pool made for
// the call when it is null. Rethrows the error of the lowest slice that
// failed once all have ended. One slice runs on the caller's thread alone.
template <class Work>
void RunSlices(WorkerPool* pool, unsigned slices, const Work& work) {
  if (pool != nullptr) {
    pool->RunSlices(slices, work);
    return;
  }
  WorkerPool own(slices);
  own.RunSlices(slices, work);
}

template <class Work>
void RunSlices(unsigned slices, const Work& work) {
  RunSlices(nullptr, slices, work);
}

// Runs work(slice, begin, end) for `slices` slices, each over its own share
// [begin, end) of [0, count).
template <class Work>
void ForEachSlice(WorkerPool* pool, std::size_t count, unsigned slices, const Work& work) {
  RunSlices(pool, slices, [&](unsigned slice) {
    work(slice, count * slice / slices, count * (slice + 1) / slices);
  });
}

template <class Work>
void ForEachSlice(std::size_t count, unsigned slices, const Work& work) {
  ForEachSlice(nullptr, count, slices, work);
}

}  // namespace vesmarin::internal
