// Long work run so that Ctrl-C reaches Python while it runs: the work goes to
// a thread of its own, and the calling thread, the GIL released, looks every
// few milliseconds for a signal Python has caught.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace vesmarin::python {

// Runs work(stop) to its end, the GIL released, with the GIL held on entry.
// Every kSignalPoll the calling thread takes the GIL and runs Python's
// signal handlers (PyErr_CheckSignals, which does so on the main thread
// only): when one raises, `stop` is set, which the work looks at between its
// blocks (NameSortSettings::stop) to end early and free what it holds, and
// the handler's exception (KeyboardInterrupt for SIGINT) is raised here once
// the work has ended, as pybind11::error_already_set. Otherwise the work's
// own error, if any, is rethrown. Where no thread can be started, the work
// runs on this thread and cannot be interrupted.
void RunInterruptibly(const std::function<void(const std::atomic<bool>& stop)>& work);

// For a loop that holds the GIL (names taken from Python or handed back):
// at every kNamesBetweenStopChecks-th item k, as the engine looks at its stop
// flag, Python's signal handlers run; one that raises (KeyboardInterrupt)
// raises here as pybind11::error_already_set.
void CheckSignalsAt(std::size_t k);

}  // namespace vesmarin::python
