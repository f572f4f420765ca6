// Tasks that make further tasks, run by a few threads until none is left.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "vesmarin/internal/crew.h"
#include "vesmarin/internal/worker_pool.h"

namespace vesmarin::detail {

class TaskPool {
 public:
  using Task = std::function<void()>;

  // Up to `threads` threads, the caller's among them, run the tasks: those
  // of `workers`, or of a pool made for each Run when it is null.
  explicit TaskPool(unsigned threads, internal::WorkerPool* workers = nullptr)
      : threads_(threads > 0 ? threads : 1), workers_(workers) {}
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  unsigned Threads() const noexcept { return threads_; }

  // Adds a task; a running task may add more.
  void Add(Task task) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  // Runs every task, also those added meanwhile, and returns when all have
  // ended. After the first error no further task starts; the error is
  // rethrown here.
  void Run() {
    // A thread that runs Work again after the tasks ended finds none left.
    internal::RunSlices(workers_, threads_, [this](unsigned) { Work(); });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void Work() {
    Task task;
    while (Take(task)) {
      try {
        task();
      } catch (...) {
        Fail(std::current_exception());
      }
      task = nullptr;
      Done();
    }
  }

  // Waits for a task; false when every task has ended or one failed.
  bool Take(Task& task) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return failed_ || !pending_.empty() || busy_ == 0; });
    if (failed_ || pending_.empty()) return false;
    task = std::move(pending_.back());
    pending_.pop_back();
    ++busy_;
    return true;
  }

  void Done() {
    std::lock_guard lock(mutex_);
    if (--busy_ == 0 && pending_.empty()) wake_.notify_all();
  }

  void Fail(std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      if (!failed_) error_ = std::move(error);
      failed_ = true;
      pending_.clear();
    }
    wake_.notify_all();
  }

  const unsigned threads_;
  internal::WorkerPool* const workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Task> pending_;
  int busy_ = 0;
  bool failed_ = false;
  std::exception_ptr error_;
};

}  // namespace vesmarin::detail
