/*
 * Writes sorted runs to unlinked temporary files and reads them back from chosen offsets. A sink
 * appends through the descriptor's own file position, while each source keeps a private position
 * for pread, so sources on one run don't disturb each other. The opener wraps such a source in the
 * library's record reader. System call failures are thrown as RunFileError, which reaches Python
 * as OSError once the translator is registered.
 */
#include "temp_runs.h"

#include <pybind11/pybind11.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesmarin::python {
namespace {

[[noreturn]] void Fail(int error, const std::string& what, const std::string& folder) {
  throw RunFileError(error,
                     what + " a temporary run file in " + folder + ": " + std::strerror(error));
}

// A run's bytes read with pread from `offset` on.
class TempRunSource : public external::RunSource {
 public:
  TempRunSource(const TempRun& run, std::uint64_t offset) : run_(run), at_(offset) {}

  std::size_t Read(char* into, std::size_t size) override {
    for (;;) {
      const ssize_t got = pread(run_.Fd(), into, size, static_cast<off_t>(at_));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail(errno, "cannot read", run_.Folder());
      // A short read advances by what arrived: from 100, 40 bytes give 140 next. At end of file
      // this adds 0 and returns 0.
      at_ += static_cast<std::uint64_t>(got);
      return static_cast<std::size_t>(got);
    }
  }
  [[noreturn]] void CutShort() override {
    // Early end of file sets no errno, so EIO stands in for one.
    throw RunFileError(EIO, "a temporary run file in " + run_.Folder() + " was cut short");
  }

 private:
  // Borrowed: the TempRun must outlive this source, since its destructor closes the descriptor.
  const TempRun& run_;
  std::uint64_t at_;
};

}  // namespace

TempRun::TempRun(const std::string& folder) : folder_(folder) {
  std::string path = folder + "/vesmarin-run-XXXXXX";
  // mkstemp overwrites the X's in place, so `path` then holds the name to unlink.
  fd_ = mkstemp(path.data());
  if (fd_ < 0) Fail(errno, "cannot create", folder_);
  // Unlinked at once: the descriptor keeps the file until the run is done.
  if (unlink(path.c_str()) != 0) {
    // Saved first because close may change errno. The close is needed here, as a throwing
    // constructor never runs the destructor.
    const int error = errno;
    close(fd_);
    Fail(error, "cannot remove", folder_);
  }
}

TempRun::~TempRun() {
  if (fd_ >= 0) close(fd_);
}

void TempRunSink::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(run_.Fd(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Fail(errno, "cannot write", run_.Folder());
    // A partial write drops only the bytes taken, and the loop sends the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::unique_ptr<external::RecordSource> TempRunOpener::Open(std::size_t run, std::uint64_t offset,
                                                            std::size_t buffer) {
  // `run` must be a valid index into `runs_`, as operator[] does not check it.
  return external::ReadRun(std::make_unique<TempRunSource>(runs_[run], offset), buffer);
}

void RegisterRunFileError() {
  pybind11::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const RunFileError& error) {
      // Calling OSError with an errno and a message lets Python pick the subclass, such as
      // FileNotFoundError for ENOENT.
      pybind11::object exception = pybind11::reinterpret_borrow<pybind11::object>(PyExc_OSError)(
          error.Error(), error.what());
      PyErr_SetObject(PyExc_OSError, exception.ptr());
    }
  });
}

}  // namespace vesmarin::python
