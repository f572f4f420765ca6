// Sorted runs in temporary files: records of a name, its sort key (the
// collation's, or the natural order's of vesmarin/sort_key.h) and its position among all names
// of the input, written and read back through buffers, and through the
// compress program where one is named.
//
// A record: how many bytes its key shares with the key of the record before
// it in the file and how many follow, the same two for its name, and its
// position, each a base-128 number (7 bits a byte, the lowest first, the top
// bit set on all but the last byte); then the key's bytes that follow and
// the name's. The records of a run are in order, so that neighbours share
// much of their keys and names. A record a merge may start reading at (a
// sample) shares nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/compress_program.h"
#include "system/temporary_files.h"

namespace vesmarin::cli {

struct Record {
  std::string_view key;
  std::string_view name;
  std::uint64_t position = 0;
};

// A record of a run every so often, and where it starts in the run's file:
// the places a merge may start reading the run from.
struct Sample {
  std::string key;
  std::uint64_t position = 0;
  std::uint64_t offset = 0;
};

// Appends one record to `bytes`, sharing what it can with `before`, the
// record written before it in the run (none: it shares nothing, as a run's
// first record and a sampled one must).
void AppendRecord(std::string& bytes, std::string_view key, std::string_view name,
                  std::uint64_t position, const Record* before = nullptr);

// Something records are read from in order: a run, or an input file (-m).
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Moves to the next record; false at the end. The record before is no
  // longer valid.
  virtual bool Next() = 0;
  const Record& Current() const noexcept { return current_; }

 protected:
  Record current_;
};

// Writes records into a new temporary file in `folder`. Throws
// TemporaryFileError "cannot create a temporary file in FOLDER: reason" when
// the file cannot be made or written (a full disk, a file-size limit), and
// CompressError when the compress program fails.
class RunWriter {
 public:
  RunWriter(TemporaryFile& file, const std::string& folder, const std::string& compress);
  ~RunWriter();
  RunWriter(const RunWriter&) = delete;
  RunWriter& operator=(const RunWriter&) = delete;

  // Appends records already laid out by AppendRecord, with their samples,
  // whose offsets count from the start of `records`.
  void AddRecords(std::string_view records, const std::vector<Sample>& samples);
  // The samples and bytes written, once finished.
  std::vector<Sample>& Samples() noexcept { return samples_; }
  std::uint64_t Size() const noexcept { return size_; }
  // Writes what is buffered, ends the compress program and closes the file.
  void Finish();

 private:
  void Write(std::string_view bytes);

  TemporaryFile& file_;
  std::string folder_;
  CompressProcess process_;
  int fd_ = -1;  // the file, or the pipe to the compress program
  std::string buffer_;
  std::vector<Sample> samples_;
  std::uint64_t size_ = 0;  // bytes of records taken
};

// Reads the records of a run written by RunWriter.
class RunReader : public RecordSource {
 public:
  // Reads from byte `offset` on (0 where a compress program reads it).
  RunReader(const TemporaryFile& file, const std::string& folder, const std::string& compress,
            std::size_t bufferSize, std::uint64_t offset = 0);
  ~RunReader() override;
  RunReader(const RunReader&) = delete;
  RunReader& operator=(const RunReader&) = delete;

  bool Next() override;

 private:
  // Makes `bytes` bytes available from `begin_` on; false at the end.
  bool Fill(std::size_t bytes);

  std::string folder_;
  CompressProcess process_;
  int fd_ = -1;    // the file, or the pipe from the compress program
  int file_ = -1;  // the file when a compress program reads it
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t size_ = 0;  // the current record's bytes from begin_ on
  bool ended_ = false;
  std::string key_;  // the current record's key and name
  std::string name_;
};

}  // namespace vesmarin::cli
