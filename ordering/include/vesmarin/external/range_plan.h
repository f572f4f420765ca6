// A merge of sorted runs cut into ranges that threads merge side by side:
// the merged order cut at sampled records, so that each range takes about
// the same bytes, found from the runs' samples alone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "vesmarin/external/record_merge.h"
#include "vesmarin/external/run_format.h"
#include "vesmarin/internal/worker_pool.h"

namespace vesmarin::external {

// What the plan knows of a run: its samples, in the run's order, and its
// bytes.
struct RunSamples {
  std::span<const Sample> samples;
  std::uint64_t size = 0;
};

// How a merge is cut: the threads it runs on, and the bounds between its
// ranges (none on one thread); range r runs from bounds[r - 1] (from the
// start for 0) to bounds[r] (to the end for the last).
struct RangePlan {
  unsigned threads = 1;
  std::vector<Bound> bounds;
  // The threads the ranges are merged on, kept by the caller from one merge
  // to the next; none: threads started for each round.
  internal::WorkerPool* pool = nullptr;
};

// The merged order cut into ranges of about `target` bytes of records, at
// sampled records: the bounds between them. A bound is placed where the
// bytes of the samples before it reach the next multiple of `target`, and
// not where less than half a target is left after it.
std::vector<Bound> PlanRanges(std::span<const RunSamples> runs, std::uint64_t target,
                              const RecordOrder& order);

// The merge of `runs` on `threads` threads (1: one range). With
// `wholeGroups`, every bound goes before the first name of its group (its
// position 0), so that no group of equal names is cut.
RangePlan PlanMerge(std::span<const RunSamples> runs, unsigned threads, std::uint64_t target,
                    bool wholeGroups, const RecordOrder& order);

// Where `run` holds the first record at or after `bound`, about: the offset
// of its last sample before the bound, 0 when there is none.
std::uint64_t StartOf(std::span<const Sample> run, const Bound& bound, const RecordOrder& order);

}  // namespace vesmarin::external
