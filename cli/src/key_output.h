// --print-key: each name's sort key in hex, a TAB and the name, in input
// order, for sorters that order bytes (LC_ALL=C sort and the like).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "name_output.h"
#include "vesmarin/collation.h"
#include "vesmarin/name_compare.h"

namespace vesmarin::cli {

// The lines of all `names`, each its key in lower-case hex (the natural
// order's format 1, or `collation`'s key when not null), a TAB, the name and
// `lineEnd`. Under NumberLimit::kInt32 a first number above 2147483647 is
// the ENameConvertError of that name's position, thrown before anything is
// written.
std::string KeyLines(std::span<const std::string_view> names, const Collation* collation,
                     NumberLimit numbers, LineEnd lineEnd);

}  // namespace vesmarin::cli
