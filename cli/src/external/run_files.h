// Sorted runs in the tool's temporary files: the library's run format
// (vesmarin/external/run_format.h) written to and read from a file, through
// the compress program where one is named, and the folders the runs go to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/compress_program.h"
#include "system/temporary_files.h"
#include "vesmarin/external/range_plan.h"
#include "vesmarin/external/run_format.h"

namespace vesmarin::cli {

// A run in a temporary file, and the folder it lies in.
struct Run {
  TemporaryFile file;
  std::string folder;
  std::vector<external::Sample> samples;  // in the run's order
  std::uint64_t size = 0;

  external::RunSamples Samples() const { return {samples, size}; }
};

// The folders of -T (or the default one), a new run in each in turn.
class RunFolders {
 public:
  explicit RunFolders(const std::vector<std::string>& folders) : folders_(folders) {}

  // A new empty run. Throws TemporaryFileError.
  Run NewRun();

 private:
  const std::vector<std::string>& folders_;
  std::size_t next_ = 0;
};

// A run's bytes into its file, or into the compress program that writes it.
// Throws TemporaryFileError "write failed: FILE: reason" when the file cannot
// be written (a full disk, a file-size limit), and CompressError when the
// compress program fails; a compress program that exits with 0 before it has
// read all ends the tool by SIGPIPE (EndByClosedPipe).
class RunFileSink : public external::RunSink {
 public:
  RunFileSink(TemporaryFile& file, const std::string& folder, const std::string& compress);
  ~RunFileSink() override;
  RunFileSink(const RunFileSink&) = delete;
  RunFileSink& operator=(const RunFileSink&) = delete;

  void Write(std::string_view bytes) override;
  // Ends the compress program and closes the file.
  void Close();

 private:
  TemporaryFile& file_;
  std::string folder_;
  CompressProcess process_;
  int fd_ = -1;  // the file, or the pipe to the compress program
};

// Writes records into a run's file.
class RunFileWriter {
 public:
  RunFileWriter(Run& run, const std::string& compress)
      : sink_(run.file, run.folder, compress), records_(sink_) {}

  external::RunWriter& Records() noexcept { return records_; }
  // Writes what is buffered, ends the compress program and closes the file.
  void Finish() {
    records_.Flush();
    sink_.Close();
  }

 private:
  RunFileSink sink_;
  external::RunWriter records_;
};

// A run's bytes from its file, from byte `offset` on (0 where a compress
// program reads it). Throws TemporaryFileError ("read failed: FILE: reason"),
// and CompressError when the
// compress program fails.
class RunFileSource : public external::RunSource {
 public:
  RunFileSource(const TemporaryFile& file, const std::string& folder, const std::string& compress,
                std::uint64_t offset);
  ~RunFileSource() override;
  RunFileSource(const RunFileSource&) = delete;
  RunFileSource& operator=(const RunFileSource&) = delete;

  std::size_t Read(char* into, std::size_t size) override;
  [[noreturn]] void CutShort() override;

 private:
  std::string folder_;
  std::string path_;  // the file's, for messages
  CompressProcess process_;
  int fd_ = -1;    // the file, or the pipe from the compress program
  int file_ = -1;  // the file when a compress program reads it
};

// Reads the records of a run from its file.
class RunFileReader {
 public:
  RunFileReader(const Run& run, const std::string& compress, std::size_t bufferSize,
                std::uint64_t offset = 0)
      : source_(run.file, run.folder, compress, offset), records_(source_, bufferSize) {}

  external::RunReader& Records() noexcept { return records_; }

 private:
  RunFileSource source_;
  external::RunReader records_;
};

}  // namespace vesmarin::cli
