// The second stage of the external sort: runs merged a batch at a time, on
// every thread, range by range, each merged run's records sampled as a run's
// are, until one merge can take what is left.
#pragma once

#include <cstdint>
#include <deque>

#include "external/ranged_merge.h"
#include "external/run_files.h"

namespace vesmarin::cli {

// The runs a merge reads at once: `wanted` (--batch-size), within what the
// open-file limit leaves; each run read holds a descriptor, two with a
// compress program, and the merge's output one or two more.
unsigned BatchSize(unsigned wanted, bool compressed);

// A run's bytes between two samples. A range reads each run from the last
// sample before its bound, so about a sample's bytes more than its share;
// and the samples of every run are held, some 100 bytes each. A quarter of a
// range's share of each of a merge's runs keeps both small: about 8 MiB of
// samples for 10^8 names with -S 100M.
std::uint64_t SampleBytes(std::uint64_t budget, unsigned threads, unsigned batch);

// Merges the first `batch` runs of `runs` into a new run in `folders`, put
// last, until `batch` runs or fewer are left. `merge` says how runs are
// read; its runs are set for each merge.
void MergeBatches(std::deque<Run>& runs, unsigned batch, std::uint64_t sampleBytes, MergeRuns merge,
                  RunFolders& folders);

}  // namespace vesmarin::cli
