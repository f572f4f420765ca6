// Compressed runs in a ranged merge. A compress program reads a run from its
// start only, so each run is read once, on in order: the bytes a round of
// ranges needs are held in memory, and the round's threads read their ranges
// from there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "external/run_files.h"
#include "vesmarin/external/record_merge.h"
#include "vesmarin/external/run_format.h"

namespace vesmarin::cli {

// The bytes of one run that a round of ranges reads, read on through the
// compress program from round to round.
class RunSpan {
 public:
  RunSpan(const Run& run, const std::string& compress)
      : run_(run), source_(run.file, run.folder, compress, 0) {}

  // Holds the run's bytes from `from` to `to`: those before `from` let go,
  // those up to `to` read on. Neither ever goes back. Throws
  // TemporaryFileError for a run cut short, and CompressError.
  void Hold(std::uint64_t from, std::uint64_t to);

  // The bytes held from the run's offset `offset` on.
  std::string_view From(std::uint64_t offset) const {
    const auto skip = static_cast<std::size_t>(offset - begin_);
    return {bytes_.data() + skip, bytes_.size() - skip};
  }

  // Where a round's span starts: the run's last sample before `bound` (the
  // first range's start; none: the run's start).
  std::uint64_t Start(const external::Bound* bound, const external::RecordOrder& order) const;
  // Where a round's span ends: the run's first sample after the one before
  // `bound` (the last range's end; none: the run's end). The records from
  // there on go after `bound`, so that no range of the round reads them.
  std::uint64_t End(const external::Bound* bound, const external::RecordOrder& order) const;

  // Throws the error of the run cut short inside a record.
  [[noreturn]] void CutShort() { source_.CutShort(); }

 private:
  const Run& run_;
  RunFileSource source_;
  std::vector<char> bytes_;  // the run's bytes from begin_ on
  std::uint64_t begin_ = 0;  // the run's offset of bytes_[0]
};

// A run's bytes held in memory from an offset on, as a source for a
// RunReader: its end is the end of the span, where a record starts.
class SpanSource : public external::RunSource {
 public:
  // The bytes `run` holds from its offset `offset` on, whose error a record
  // cut short is.
  SpanSource(RunSpan& run, std::uint64_t offset) : bytes_(run.From(offset)), run_(run) {}

  std::size_t Read(char* into, std::size_t size) override;
  [[noreturn]] void CutShort() override;

 private:
  std::string_view bytes_;
  RunSpan& run_;
};

}  // namespace vesmarin::cli
