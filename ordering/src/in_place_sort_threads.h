// The threads IPS4o sorts on: those of the run's pool of workers, held for
// one sort, the caller's among them, as many as started up to the number
// asked for, so that a thread that cannot be started leaves its share to the
// others rather than ending the program. IPS4o asks for a fixed number of
// threads before it splits the work, so that number is what the pool holds,
// not what was asked.
#pragma once

#include <climits>

#ifndef _REENTRANT
#define _REENTRANT 1  // IPS4o's barrier for std::thread
#endif
#include <ips4o/synchronization.hpp>

#include "vesmarin/internal/worker_pool.h"

namespace vesmarin::detail {

class InPlaceSortThreads {
 public:
  using Sync = ips4o::detail::Sync;

  // Up to `threads` of `pool`'s threads, held for this sort.
  InPlaceSortThreads(internal::WorkerPool& pool, unsigned threads)
      : hold_(pool, threads), sync_(1) {}
  InPlaceSortThreads(const InPlaceSortThreads&) = delete;
  InPlaceSortThreads& operator=(const InPlaceSortThreads&) = delete;

  int numThreads() const noexcept { return static_cast<int>(hold_.Size()); }
  Sync& sync() noexcept { return sync_; }

  // Runs work(id, count) on `count` threads side by side, ids 0 (the caller)
  // to count - 1, and returns when all have ended; rethrows the error of the
  // lowest id that failed.
  template <class Work>
  void operator()(Work&& work, int count = INT_MAX) {
    count = count < numThreads() ? count : numThreads();
    if (count <= 1) {
      work(0, 1);
      return;
    }
    sync_.setNumThreads(count);
    hold_.Run(static_cast<unsigned>(count),
              [&work, count](unsigned id) { work(static_cast<int>(id), count); });
  }

 private:
  internal::WorkerPool::Hold hold_;
  Sync sync_;
};

}  // namespace vesmarin::detail
