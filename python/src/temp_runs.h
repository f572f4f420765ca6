// Sorted runs in temporary files of a folder (a Dask worker's local
// directory, or $TMPDIR): each file made and unlinked at once, kept open
// while the run is read, so that no file outlives its call, whether it ends
// well, raises or is killed. The library's run format goes through a sink
// and sources over the file's descriptor; every source reads with pread, so
// that the ranges of a merge read one run side by side.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vesmarin/external/ranged_merge.h"
#include "vesmarin/external/run_format.h"

namespace vesmarin::python {

// A temporary run file that cannot be made, written or read: OSError in
// Python, with its errno and folder.
class RunFileError : public std::runtime_error {
 public:
  RunFileError(int error, const std::string& message)
      : std::runtime_error(message), error_(error) {}
  int Error() const noexcept { return error_; }

 private:
  int error_;
};

// One run: its unlinked file, its samples and bytes.
class TempRun {
 public:
  // Throws RunFileError where no file can be made in `folder`.
  explicit TempRun(const std::string& folder);
  ~TempRun();
  TempRun(const TempRun&) = delete;
  TempRun& operator=(const TempRun&) = delete;

  int Fd() const noexcept { return fd_; }
  const std::string& Folder() const noexcept { return folder_; }

  std::vector<external::Sample> samples;
  std::uint64_t size = 0;

 private:
  std::string folder_;
  int fd_ = -1;
};

// Appends a run's bytes to its file.
class TempRunSink : public external::RunSink {
 public:
  explicit TempRunSink(TempRun& run) : run_(run) {}
  void Write(std::string_view bytes) override;

 private:
  TempRun& run_;
};

// The runs of `runs` read from an offset, for the library's ranged merge.
class TempRunOpener : public external::RunOpener {
 public:
  explicit TempRunOpener(const std::deque<TempRun>& runs) : runs_(runs) {}
  std::unique_ptr<external::RecordSource> Open(std::size_t run, std::uint64_t offset,
                                               std::size_t buffer) override;

 private:
  const std::deque<TempRun>& runs_;
};

// Makes RunFileError an OSError in Python.
void RegisterRunFileError();

}  // namespace vesmarin::python
