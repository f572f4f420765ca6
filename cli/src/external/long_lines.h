// Lines longer than the memory budget, in the natural order (of whole lines
// or by -k keys) and in the collation order of whole lines: each goes, as it
// is read, to a file of its own, and a run of one record stands in for it
// (vesmarin/external/stand_in.h), holding the first bytes of its key. Where
// those do not decide, the merge compares the whole keys, the long line's
// made again from its file a block at a time (vesmarin/external/
// streamed_natural_key.h) as far as the comparison needs, or, in the
// collation order, the lines themselves read from their files a block at a
// time (Collation::CompareLong), two long lines compared once; the writers
// copy the line from its file. Memory holds a block or two of each, never
// the line.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "external/run_files.h"
#include "name_chunks.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/external/stand_in.h"
#include "vesmarin/external/streamed_natural_key.h"
#include "vesmarin/keyed_sort.h"

namespace vesmarin::cli {

class LongLines : public external::LongKeys, public LongLineSink {
 public:
  // The files go to `folders` in turn; the runs through `compress` where one
  // is named.
  LongLines(std::vector<std::string> folders, std::string compress);

  // With -k in the natural order: the records' keys are `order`'s
  // (KeyedOrder::LineSortKey), the whole line last where `lastResort`.
  void ByKeys(const KeyedOrder* order, bool lastResort) noexcept {
    keyed_ = order;
    lastResort_ = lastResort;
  }

  // In the collation order of whole lines: the records' keys are
  // `collation`'s sort keys. A copy is kept, used by one thread at a time.
  void ByCollation(const Collation& collation) { collation_ = collation.Clone(); }

  void Begin() override;
  void Add(std::string_view bytes) override;
  void End(std::uint64_t position) override;

  // The runs standing in for the lines, once all are read.
  std::deque<Run> TakeRuns() { return std::move(runs_); }
  // Whether every line's first number is at most 2147483647.
  bool NumbersFit() const noexcept { return numbersFit_; }
  // Whether the first number of the line of `standIn` fits, and the error
  // the sort raises for it where it does not.
  bool NumberFits(std::string_view standIn) const;
  EConvertError NumberError(std::string_view standIn) const;

  // Writes the line of `standIn` to `fd`.
  void Write(std::string_view standIn, int fd) const;

  int CompareWhole(const external::Record& a, const external::Record& b) const override;

  // Removes the files.
  void Remove() noexcept {
    lines_.clear();
    runs_.clear();
  }

 public:
  // A part of a line's key: the natural key of bytes [begin, end) of the
  // line, which `scan` has read; a zero byte after it where `terminated`,
  // every byte turned round where `reverse` (KeyedOrder::LineSortKey).
  struct KeySection {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    external::NaturalKeyScan scan;
    bool terminated = false;
    bool reverse = false;
  };
  struct Line {
    Run text;  // the line's bytes (a run's file, never compressed)
    std::vector<KeySection> sections;
    bool fits = true;  // whole lines: its first number is at most 2147483647
  };

 private:
  // The key's sections of the line just read, and its run.
  void Finish(Line& line, std::uint64_t position);
  KeySection Section(const Line& line, std::uint64_t begin, std::uint64_t end, bool terminated,
                     bool reverse) const;
  int CompareKeys(const external::Record& a, const external::Record& b) const;
  int CompareCollated(const external::Record& a, const external::Record& b) const;

  std::vector<std::string> folders_;
  RunFolders runFolders_;
  std::string compress_;
  std::deque<Line> lines_;
  std::deque<Run> runs_;
  std::optional<RunFileSink> writing_;  // the line being read
  const KeyedOrder* keyed_ = nullptr;
  bool lastResort_ = true;
  bool numbersFit_ = true;
  std::unique_ptr<Collation> collation_;  // the collation order's, or null
  mutable std::mutex collating_;          // held while collation_ is used
  mutable std::mutex mutex_;
  mutable std::map<std::pair<std::uint64_t, std::uint64_t>, int> compared_;
};

}  // namespace vesmarin::cli
