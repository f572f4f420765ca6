// A crew of threads, and work cut into slices that a crew shares. A thread
// that cannot be started leaves its share to the threads that did start, down
// to the calling thread alone, so the work is always done.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace vesmarin::internal {

// Starts up to `count` threads running `body`, fewer when the system refuses
// one, and joins them when it goes out of scope.
class Crew {
 public:
  template <class Body>
  Crew(unsigned count, const Body& body) {
    threads_.reserve(count);
    for (unsigned t = 0; t < count; ++t) {
      try {
        threads_.emplace_back(body);
      } catch (const std::system_error&) {
        break;  // the threads already started and the caller do the work
      }
    }
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  ~Crew() {
    for (std::thread& thread : threads_) thread.join();
  }

  std::size_t Started() const noexcept { return threads_.size(); }

 private:
  // Joined by hand rather than as std::jthread, which emscripten's libc++
  // lacks.
  std::vector<std::thread> threads_;
};

// Runs work(slice) for every slice from 0 to slices - 1 on up to `slices`
// threads, the caller's among them. Rethrows the error of the lowest slice
// that failed once all have ended.
template <class Work>
void RunSlices(unsigned slices, const Work& work) {
  std::vector<std::exception_ptr> errors(slices);
  std::atomic<unsigned> next{0};
  auto run = [&] {
    for (unsigned slice; (slice = next.fetch_add(1, std::memory_order_relaxed)) < slices;) {
      try {
        work(slice);
      } catch (...) {
        errors[slice] = std::current_exception();
      }
    }
  };
  {
    const Crew crew(slices > 0 ? slices - 1 : 0, run);
    run();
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

}  // namespace vesmarin::internal
