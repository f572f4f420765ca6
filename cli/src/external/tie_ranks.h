// The first pass of the exact tie order: each name's rank (its group's
// number in the merged order) by input position, found by a ranged merge,
// and whether any group holds names of different bytes, the only groups in
// which the quicksort's order shows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "external/ranged_merge.h"
#include "external/run_files.h"

namespace vesmarin::cli {

struct TieRanks {
  std::vector<std::uint64_t> rangeStarts;  // where each range starts in the merged order
  std::uint32_t groups = 0;
  bool distinct = false;  // some group holds names of different bytes
};

// Ranks the names of `merge` in the ranges of `plan`, into `ranks` (one for
// each name, by position). With `kept`, the merged names and positions are
// also written to it as a run, for the writing pass to read in place of the
// merge (`plan` has one thread then).
TieRanks RankNames(const MergeRuns& merge, const external::RangePlan& plan,
                   std::span<std::uint32_t> ranks, Run* kept);

}  // namespace vesmarin::cli
