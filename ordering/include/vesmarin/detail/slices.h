// Work cut into slices, one thread a slice.
#pragma once

#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace vesmarin::detail {

// Runs work(slice) for every slice from 0 to slices - 1, each on its own
// thread, the caller's for slice 0. Rethrows the first slice's error once all
// have ended.
template <class Work>
void RunSlices(unsigned slices, const Work& work) {
  std::vector<std::exception_ptr> errors(slices);
  auto run = [&](unsigned slice) {
    try {
      work(slice);
    } catch (...) {
      errors[slice] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;
    for (unsigned slice = 1; slice < slices; ++slice) threads.emplace_back(run, slice);
    run(0);
  }
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

// Runs work(slice, begin, end) on `slices` threads, each over its own share
// [begin, end) of [0, count).
template <class Work>
void ForEachSlice(std::size_t count, unsigned slices, const Work& work) {
  RunSlices(slices, [&](unsigned slice) {
    work(slice, count * slice / slices, count * (slice + 1) / slices);
  });
}

}  // namespace vesmarin::detail
