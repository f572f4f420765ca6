// The threads IPS4o sorts on, started once for a sort: as many as the system
// allows up to the number asked for, the caller's among them, so a thread that
// cannot be started leaves its share to the others rather than ending the
// program. IPS4o asks for a fixed number of threads before it splits the work,
// so that number is what started, not what was asked.
#pragma once

#include <climits>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifndef _REENTRANT
#define _REENTRANT 1  // IPS4o's barrier for std::thread
#endif
#include <ips4o/synchronization.hpp>

namespace vesmarin::detail {

class InPlaceSortThreads {
 public:
  using Sync = ips4o::detail::Sync;

  explicit InPlaceSortThreads(unsigned threads) : sync_(1) {
    helpers_.reserve(threads > 0 ? threads - 1 : 0);
    for (unsigned id = 1; id < threads; ++id) {
      try {
        helpers_.emplace_back([this, id] { Serve(static_cast<int>(id)); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  InPlaceSortThreads(const InPlaceSortThreads&) = delete;
  InPlaceSortThreads& operator=(const InPlaceSortThreads&) = delete;

  ~InPlaceSortThreads() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
  }

  int numThreads() const noexcept { return static_cast<int>(helpers_.size()) + 1; }
  Sync& sync() noexcept { return sync_; }

  // Runs work(id, count) on `count` threads, ids 0 (the caller) to count - 1,
  // and returns when all have ended; rethrows the first error of a thread.
  template <class Work>
  void operator()(Work&& work, int count = INT_MAX) {
    count = count < numThreads() ? count : numThreads();
    if (count <= 1) {
      work(0, 1);
      return;
    }
    sync_.setNumThreads(count);
    {
      std::lock_guard lock(mutex_);
      work_ = std::forward<Work>(work);
      count_ = count;
      running_ = count - 1;
      ++round_;
    }
    wake_.notify_all();
    Run(0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    work_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void Run(int id) {
    try {
      work_(id, count_);
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
    }
  }

  void Serve(int id) {
    std::uint64_t seen = 0;
    for (;;) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
      if (id >= count_) continue;
      lock.unlock();
      Run(id);
      lock.lock();
      if (--running_ == 0) done_.notify_one();
    }
  }

  Sync sync_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::function<void(int, int)> work_;
  int count_ = 0;
  int running_ = 0;
  std::uint64_t round_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
};

}  // namespace vesmarin::detail
