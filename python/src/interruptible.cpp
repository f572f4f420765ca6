/*
 * Runs work on a second thread while the calling thread waits for its end and looks for Python
 * signals in between. They share the stop flag, which the caller sets, and `done` with its mutex
 * and condition variable, by which the worker reports its end. The work has to look at the flag
 * itself, as nothing here ends it by force.
 */
#include "interruptible.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "vesmarin/internal/stop_check.h"

namespace py = pybind11;

namespace vesmarin::python {
namespace {

// How often the calling thread looks for a signal: well within the 0.2 s a
// user waits for Ctrl-C to take.
constexpr std::chrono::milliseconds kSignalPoll{20};

}  // namespace

void RunInterruptibly(const std::function<void(const std::atomic<bool>& stop)>& work) {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr error;
  auto body = [&] {
    try {
      work(stop);
    } catch (...) {
      error = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  };
  bool interrupted = false;
  {
    const py::gil_scoped_release release;
    std::thread worker;
    try {
      worker = std::thread(body);
    } catch (const std::system_error&) {
      body();
    }
    std::unique_lock lock(mutex);
    while (!ended.wait_for(lock, kSignalPoll, [&done] { return done; })) {
      // The handler's exception is already pending in this thread, so from here on it only waits
      // for the worker.
      if (interrupted) continue;
      // The mutex is released before waiting for the GIL, so the worker can report its end
      // meanwhile.
      lock.unlock();
      {
        const py::gil_scoped_acquire acquire;
        if (PyErr_CheckSignals() != 0) {
          interrupted = true;
          stop = true;
        }
      }
      lock.lock();
    }
    lock.unlock();
    // The join must come before `error` is read, as the worker writes it without the mutex.
    if (worker.joinable()) worker.join();
  }
  // The handler's exception is this thread's Python error, set above.
  if (interrupted) throw py::error_already_set();
  if (error) std::rethrow_exception(error);
}

void CheckSignalsAt(std::size_t k) {
  if (k % internal::kNamesBetweenStopChecks == 0 && PyErr_CheckSignals() != 0) {
    throw py::error_already_set();
  }
}

}  // namespace vesmarin::python
