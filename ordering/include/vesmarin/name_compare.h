// The custom order of file names: the first digit run counts by its value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesmarin {

class TStringList;

// Cuts `name` into its upper-cased prefix (the bytes before the first digit),
// the value of its first digit run, and its upper-cased suffix (the bytes after
// that run). Only ASCII a-z are upper-cased. A name without digits is all
// prefix, with number 0 and an empty suffix.
// Throws EConvertError when the run's value is above 2147483647; the outputs
// are then left as they were.
void SplitName(std::string_view name, std::string& prefix, std::int32_t& number,
               std::string& suffix);

// Ranks two names by (prefix, number, suffix) as SplitName cuts them, without
// building the pieces. Returns -1, 0 or 1. Throws the EConvertError that
// SplitName would throw, for `first` before `second`.
int CompareNames(std::string_view first, std::string_view second);

// The custom sort's comparison: the name at index1 against the name at index2
// of `list`. The name at index1 is split before the one at index2 is read.
int CustomCompare(const TStringList& list, int index1, int index2);

}  // namespace vesmarin
