// The merge of sorted runs on several threads: the merged order cut into
// ranges at the runs' samples (range_plan.h), a round of ranges at a time,
// each range merged on a thread of its own into its slot of a MergeSink,
// whose slots are then handed on in order on the calling thread. Where the
// runs' bytes live is the caller's: a RunOpener reads each from an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "vesmarin/external/range_plan.h"
#include "vesmarin/external/record_merge.h"
#include "vesmarin/external/run_format.h"

namespace vesmarin::external {

// What a ranged merge hands its records to, each range in a slot of its
// own (0 to the plan's threads - 1).
class MergeSink {
 public:
  virtual ~MergeSink() = default;
  // Before a range's first record, on the range's thread.
  virtual void Begin(unsigned /*slot*/, std::size_t /*range*/) {}
  // One record of the slot's range, in the merged order, on its thread.
  virtual void Take(unsigned slot, const Record& record) = 0;
  // Once the round's ranges are merged, for each slot in order, on the
  // calling thread; on one thread every so often, so that the slot holds
  // little.
  virtual void Finish(unsigned slot) = 0;
};

// Opens the runs of a merge: run `run`'s records from byte `offset` on (a
// record's start: 0 or a sample's offset), read `buffer` bytes at a time.
// Called on the threads of the ranges.
class RunOpener {
 public:
  virtual ~RunOpener() = default;
  virtual std::unique_ptr<RecordSource> Open(std::size_t run, std::uint64_t offset,
                                             std::size_t buffer) = 0;
  // Before each round of ranges on several threads, on the calling thread:
  // the round reads from `from` (none: the start) up to `to` (none: the
  // end), so that runs that cannot be read from an offset can hold what the
  // round reads.
  virtual void BeginRound(const Bound* /*from*/, const Bound* /*to*/) {}
};

// A run's records read by RunReader from a source it owns.
std::unique_ptr<RecordSource> ReadRun(std::unique_ptr<RunSource> source, std::size_t buffer);

// The runs of one merge: their samples (each in its run's order), their
// order, where they are opened, and the bytes a range's reader of one run
// and the one-thread merge's readers of all take.
struct RunsToMerge {
  std::vector<std::span<const Sample>> samples;
  RecordOrder order{false};
  RunOpener* opener = nullptr;
  std::size_t rangeBuffer = 64 << 10;
  std::size_t wholeBuffer = 1 << 20;
};

// Merges the runs in the ranges of `plan` into `sink`; on one thread (one
// range) Finish is called every so often.
void MergeInRanges(const RunsToMerge& runs, const RangePlan& plan, MergeSink& sink);

// Calls sink(record) for every record of the runs in order, on this thread.
void MergeAll(const RunsToMerge& runs, const std::function<void(const Record&)>& sink);

}  // namespace vesmarin::external
