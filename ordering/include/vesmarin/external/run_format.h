// Sorted runs: records of a name, its sort key (the collation's, or the
// natural order's of vesmarin/sort_key.h) and its position among all names
// of the input, laid out as bytes, written through a sink and read back from
// a source. Where the bytes go (a temporary file, a compress program, a
// socket) is the caller's: the sink and source are all this code sees.
//
// A record: how many bytes its key shares with the key of the record before
// it in the run and how many follow, the same two for its name, and its
// position, each a base-128 number (7 bits a byte, the lowest first, the top
// bit set on all but the last byte); then the key's bytes that follow and
// the name's. The records of a run are in order, so that neighbours share
// much of their keys and names. A record a merge may start reading at (a
// sample) shares nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesmarin::external {

struct Record {
  std::string_view key;
  std::string_view name;
  std::uint64_t position = 0;
};

// A copy of one record, kept past the source's next one.
struct HeldRecord {
  std::string key;
  std::string name;
  std::uint64_t position = 0;
  bool held = false;

  Record View() const { return {key, name, position}; }
  void Hold(const Record& record) {
    key.assign(record.key);
    name.assign(record.name);
    position = record.position;
    held = true;
  }
};

// A record of a run every so often, and where it starts in the run's bytes:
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

// Something records are read from in order: a run, a range of one, or an
// input file (-m).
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

// Where a run's bytes go. Write takes them all or throws.
class RunSink {
 public:
  virtual ~RunSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Where a run's bytes come from, from the place the reader was opened at.
class RunSource {
 public:
  virtual ~RunSource() = default;
  // Reads up to `size` bytes into `into`: how many, 0 at the end; throws
  // where the bytes cannot be read.
  virtual std::size_t Read(char* into, std::size_t size) = 0;
  // Throws the error of a run that ends inside a record.
  [[noreturn]] virtual void CutShort() = 0;
};

// Records laid out by AppendRecord, with their samples, written to a sink a
// block at a time.
class RunWriter {
 public:
  explicit RunWriter(RunSink& sink);

  // Appends records already laid out, with their samples, whose offsets
  // count from the start of `records`.
  void AddRecords(std::string_view records, const std::vector<Sample>& samples);
  // Writes what is buffered; the run's bytes are then all in the sink.
  void Flush();
  // The samples and bytes taken.
  std::vector<Sample>& Samples() noexcept { return samples_; }
  std::uint64_t Size() const noexcept { return size_; }

 private:
  RunSink& sink_;
  std::string buffer_;
  std::vector<Sample> samples_;
  std::uint64_t size_ = 0;  // bytes of records taken
};

// Reads the records of a run that a RunWriter wrote, from a record's start.
class RunReader : public RecordSource {
 public:
  RunReader(RunSource& source, std::size_t bufferSize);

  bool Next() override;

 private:
  // Makes `bytes` bytes available from `begin_` on; false at the end.
  bool Fill(std::size_t bytes);

  RunSource& source_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t size_ = 0;  // the current record's bytes from begin_ on
  bool ended_ = false;
  std::string key_;  // the current record's key and name
  std::string name_;
};

}  // namespace vesmarin::external
