// The merge of the last runs, on several threads: the merged order cut into
// ranges at the runs' samples (vesmarin/external/range_plan.h), a round of
// ranges at a time, each range merged on a thread of its own into what its
// slot holds, then handed on in order on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "external/run_files.h"
#include "vesmarin/external/range_plan.h"
#include "vesmarin/external/record_merge.h"

namespace vesmarin::cli {

class LongLines;

// The runs of one merge and how they are read.
struct MergeRuns {
  std::vector<Run*> runs;
  external::RecordOrder order{false};
  std::string compress;              // the runs' compress program, or none
  std::uint64_t budget = 0;          // the memory budget, which the read buffers share
  unsigned threads = 1;              // the threads that may merge
  const LongLines* longs = nullptr;  // the lines the stand-ins among the records are for
};

// What a ranged merge hands its records to, each range in a slot of its
// own (0 to the plan's threads - 1).
class MergeSink {
 public:
  virtual ~MergeSink() = default;
  // Before a range's first record, on the range's thread.
  virtual void Begin(unsigned /*slot*/, std::size_t /*range*/) {}
  // One record of the slot's range, in the merged order, on its thread.
  virtual void Take(unsigned slot, const external::Record& record) = 0;
  // Once the round's ranges are merged, for each slot in order, on the
  // calling thread; on one thread every so often, so that the slot holds
  // little.
  virtual void Finish(unsigned slot) = 0;
};

// The bytes a range's output may take.
std::uint64_t RangeTarget(std::uint64_t budget, unsigned threads);

// The ranges `merge` is cut into. Each range reads every run through a
// descriptor of its own: no more ranges at once than the open-file limit
// leaves room for. Runs through a compress program cannot be read from the
// middle: they are merged as one range on one thread. With `wholeGroups`, no
// group of equal names is cut.
external::RangePlan PlanRangedMerge(const MergeRuns& merge, bool wholeGroups);

// Merges `merge`'s runs in the ranges of `plan` into `sink`.
void MergeInRanges(const MergeRuns& merge, const external::RangePlan& plan, MergeSink& sink);

// Calls sink(record) for every record of the runs in order, on this thread.
void MergeAll(const MergeRuns& merge, const std::function<void(const external::Record&)>& sink);

}  // namespace vesmarin::cli
