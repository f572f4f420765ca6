// --debug, as GNU sort gives it: warnings before the sort of keys and
// options that do nothing, and each output line followed by a line for each
// key that underlines the key's text, then one for the whole line where it
// breaks the keys' ties.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "vesmarin/numeric_key.h"

namespace vesmarin::cli {

// The warnings, without the program's name, in GNU sort's order: how names
// are ordered (`collationLocale`, the collation's locale, for the collation
// order), the keys' own, the numbers' punctuation, the options ignored.
std::vector<std::string> DebugWarnings(const Options& options, const NumberFormat& format,
                                       std::string_view collationLocale);

// The lines `names` in `order`, each followed by its underlines, every line
// ended by LF as GNU sort ends them, also with -z. `lastResort`: whether the
// whole line breaks the keys' ties.
std::string DebugLines(std::span<const std::string_view> names,
                       const std::vector<std::uint32_t>& order, const Options& options,
                       const NumberFormat& format, bool lastResort);

}  // namespace vesmarin::cli
