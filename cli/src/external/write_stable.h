// The last merge written in the merged order (--stable, or where every group
// of equal names holds one text): the names' order, then input position.
#pragma once

#include "external/name_writer.h"
#include "external/ranged_merge.h"

namespace vesmarin::cli {

// Merges `merge`'s runs in ranges and writes their names to `target`; -u
// keeps each group's first.
void WriteStable(const MergeRuns& merge, const NameTarget& target);

}  // namespace vesmarin::cli
