// One set of worker threads for a whole run: started when work first asks
// for more than one thread, parked between phases, joined when the pool goes.
// The caller's thread takes part in every round. A thread that cannot be
// started leaves its share to the others, down to the caller alone; a round
// asked for while the pool is held (from within a round, or by another
// thread) runs on the asking thread alone, so that work is always done.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vesmarin::internal {

class WorkerPool {
 public:
  // Starts a thread running `body`; throws std::system_error (or
  // std::bad_alloc) when the system refuses one.
  using Starter = std::thread (*)(std::function<void()> body);

  // Up to `threads` threads, the caller's among them (0 counts as 1).
  // `start` stands in for std::thread's constructor where threads are to be
  // refused on purpose.
  explicit WorkerPool(unsigned threads, Starter start = &StartThread)
      : threads_(threads > 0 ? threads : 1), start_(start) {}
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  // The threads asked for, the caller's included: what work is cut for.
  unsigned Threads() const noexcept { return threads_; }

  // The threads started so far, the caller's excluded.
  std::size_t Started() const noexcept {
    std::lock_guard lock(mutex_);
    return workers_.size();
  }

  // The pool's threads held by one caller for several rounds, each round
  // on exactly Size() threads side by side (as IPS4o's barriers need): the
  // caller's thread alone when the pool was held already or started none.
  class Hold {
   public:
    // Holds the pool for up to `wanted` threads, starting its workers when
    // more than one is wanted.
    Hold(WorkerPool& pool, unsigned wanted) : pool_(pool) {
      if (wanted <= 1 || pool.threads_ <= 1 ||
          pool.held_.exchange(true, std::memory_order_acquire)) {
        return;
      }
      held_ = true;
      const std::size_t workers = pool.StartWorkers();
      size_ = static_cast<unsigned>(std::min<std::size_t>(wanted, workers + 1));
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() {
      if (held_) pool_.held_.store(false, std::memory_order_release);
    }

    unsigned Size() const noexcept { return size_; }

    // Runs work(id) for every id from 0 (this thread) to count - 1, each on
    // a thread of its own at the same time, count at most Size(); returns
    // once all have ended. Rethrows the error of the lowest id that failed.
    template <class Work>
    void Run(unsigned count, const Work& work) {
      if (count > size_) count = size_;
      if (count <= 1) {
        work(0u);
        return;
      }
      std::vector<std::exception_ptr> errors(count);
      auto guarded = [&](unsigned id) {
        try {
          work(id);
        } catch (...) {
          errors[id] = std::current_exception();
        }
      };
      pool_.Round(
          count,
          [](const void* body, unsigned id) { (*static_cast<const decltype(guarded)*>(body))(id); },
          &guarded);
      for (const std::exception_ptr& error : errors) {
        if (error) std::rethrow_exception(error);
      }
    }

   private:
    WorkerPool& pool_;
    bool held_ = false;
    unsigned size_ = 1;
  };

  // Runs work(slice) for every slice from 0 to slices - 1 on up to `slices`
  // of the pool's threads, the caller's among them, each thread taking the
  // next slice left. Rethrows the error of the lowest slice that failed once
  // all have ended.
  template <class Work>
  void RunSlices(unsigned slices, const Work& work) {
    std::vector<std::exception_ptr> errors(slices);
    std::atomic<unsigned> next{0};
    auto take = [&](unsigned) {
      for (unsigned slice; (slice = next.fetch_add(1, std::memory_order_relaxed)) < slices;) {
        try {
          work(slice);
        } catch (...) {
          errors[slice] = std::current_exception();
        }
      }
    };
    {
      Hold hold(*this, slices);
      hold.Run(hold.Size(), take);
    }
    for (const std::exception_ptr& error : errors) {
      if (error) std::rethrow_exception(error);
    }
  }

 private:
  using Call = void (*)(const void* body, unsigned id);

  static std::thread StartThread(std::function<void()> body) {
    return std::thread(std::move(body));
  }

  // Starts the workers not started yet, once; returns how many run.
  std::size_t StartWorkers() {
    std::lock_guard lock(mutex_);
    if (!tried_) {
      tried_ = true;
      workers_.reserve(threads_ - 1);
      for (unsigned id = 1; id < threads_; ++id) {
        try {
          workers_.push_back(start_([this, id] { Serve(id); }));
        } catch (const std::system_error&) {
          break;  // the workers already started and the caller do the work
        } catch (const std::bad_alloc&) {
          break;
        }
      }
    }
    return workers_.size();
  }

  // One round: workers 1 to count - 1 and this thread (0) call call(body, id).
  void Round(unsigned count, Call call, const void* body) {
    {
      std::lock_guard lock(mutex_);
      call_ = call;
      body_ = body;
      count_ = count;
      running_ = count - 1;
      ++round_;
    }
    wake_.notify_all();
    call(body, 0);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    call_ = nullptr;
    body_ = nullptr;
  }

  void Serve(unsigned id) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || round_ != seen; });
      if (stop_) return;
      seen = round_;
      if (id >= count_) continue;
      const Call call = call_;
      const void* body = body_;
      lock.unlock();
      call(body, id);
      lock.lock();
      if (--running_ == 0) done_.notify_one();
    }
  }

  const unsigned threads_;
  const Starter start_;
  std::atomic<bool> held_{false};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  bool tried_ = false;
  bool stop_ = false;
  Call call_ = nullptr;
  const void* body_ = nullptr;
  unsigned count_ = 0;
  unsigned running_ = 0;
  std::uint64_t round_ = 0;
};

}  // namespace vesmarin::internal
