// The merge of the last runs, on several threads, by the library's ranged
// merge (vesmarin/external/ranged_merge.h) over the runs' temporary files:
// the plan's threads within the open-file limit, the read buffers within the
// memory budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "external/run_files.h"
#include "vesmarin/external/range_plan.h"
#include "vesmarin/external/ranged_merge.h"
#include "vesmarin/external/record_merge.h"

namespace vesmarin::cli {

class LongLines;

// The runs of one merge and how they are read.
struct MergeRuns {
  std::vector<Run*> runs;
  external::RecordOrder order{false};
  std::string compress;                  // the runs' compress program, or none
  std::uint64_t budget = 0;              // the memory budget, which the read buffers share
  unsigned threads = 1;                  // the threads that may merge
  const LongLines* longs = nullptr;      // the lines the stand-ins among the records are for
  internal::WorkerPool* pool = nullptr;  // the threads that merge; none: their own
};

// The library's sink of a ranged merge (vesmarin/external/ranged_merge.h).
using external::MergeSink;

// The bytes a range's output may take.
std::uint64_t RangeTarget(std::uint64_t budget, unsigned threads);

// The ranges `merge` is cut into. Each range reads every plain run through a
// descriptor of its own: no more ranges at once than the open-file limit
// leaves room for. Runs through a compress program can be read only from
// their start: each is read once (external/run_spans.h), and the bytes a
// round of ranges reads are held in memory, about a third of the budget.
// With `wholeGroups`, no group of equal names is cut.
external::RangePlan PlanRangedMerge(const MergeRuns& merge, bool wholeGroups);

// Merges `merge`'s runs in the ranges of `plan` into `sink`.
void MergeInRanges(const MergeRuns& merge, const external::RangePlan& plan, MergeSink& sink);

// Calls sink(record) for every record of the runs in order, on this thread.
void MergeAll(const MergeRuns& merge, const std::function<void(const external::Record&)>& sink);

}  // namespace vesmarin::cli
