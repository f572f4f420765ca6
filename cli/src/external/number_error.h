// A number too large in the natural order with numbers limited, reported as
// the sort of the whole input in memory reports it: the one its first
// partition pass meets first.
#pragma once

#include <cstdint>
#include <vector>

#include "external/ranged_merge.h"
#include "name_chunks.h"

namespace vesmarin::cli {

// Throws EConvertError placed by `starts` (FILE:LINE) for the name of
// `merge`'s `count` names that the list's first partition pass meets first
// among those whose first number is too large; one must be among them.
[[noreturn]] void RaiseFirstError(const MergeRuns& merge, std::uint64_t count,
                                  const std::vector<FileStart>& starts);

}  // namespace vesmarin::cli
