// The last merge written in the order the sort of the whole input in memory
// gives equal names (no --stable): the list's quicksort decides it, which
// needs the whole list. Each name's rank is kept in memory by input position
// (tie_ranks.h), the quicksort's steps are replayed on the ranks, and a last
// pass over the merged names writes each group in the order they give.
#pragma once

#include <cstdint>

#include "external/name_writer.h"
#include "external/ranged_merge.h"
#include "external/run_files.h"

namespace vesmarin::cli {

// Writes `merge`'s `count` names to `target`; a run it keeps goes in one of
// `folders`. Throws TieMemoryError, before anything is written, where the
// ranks do not fit in memory.
void WriteExact(const MergeRuns& merge, const NameTarget& target, std::uint64_t count,
                RunFolders& folders);

}  // namespace vesmarin::cli
