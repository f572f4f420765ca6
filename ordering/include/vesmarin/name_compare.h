// The natural order of file names: the first number counts by its value.
//
// Two names compare in these steps:
//  1. Each name is cut at its first run of ASCII digits (0-9) into a prefix
//     (the bytes before the run), a number (the run) and a suffix (the bytes
//     after it). A name without digits is all prefix, with number 0 and an
//     empty suffix. Later digit runs belong to the suffix: A1.10 orders
//     before A1.9.
//  2. The prefixes compare byte by byte, each byte unsigned, after a-z are
//     upper-cased (no other byte is folded: `_` sorts after the letters, and
//     bytes 0x80-0xFF compare as they are). A prefix that is a leading part
//     of the other orders first.
//  3. If the prefixes are equal, the numbers compare by value, leading zeros
//     ignored: A2 before A10, A007 equal to A7.
//  4. If the numbers are equal too, the suffixes compare as the prefixes do.
//  5. Names equal in all three pieces compare equal (a1.gif, A01.gif, A1.GIF).
// A number above 2147483647 does not fit and is an error (EConvertError,
// "'RUN' is not a valid integer value", RUN being the whole run as it stands);
// a comparison checks its first name before its second.
// With NumberLimit::kAnyLength, step 3 takes a number of any length: values
// compare by their count of significant digits (leading zeros ignored), then
// digit by digit, and no number is an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesmarin {

class TStringList;

// How long a first number may be: at most 2147483647, or of any length.
enum class NumberLimit { kInt32, kAnyLength };

// Cuts `name` into its upper-cased prefix, the value of its first digit run
// and its upper-cased suffix (steps 1 and 3 above). Throws EConvertError when
// the value is above 2147483647; the outputs are then left as they were.
void SplitName(std::string_view name, std::string& prefix, std::int32_t& number,
               std::string& suffix);

// Ranks two names by the steps above without building the pieces. Returns -1,
// 0 or 1. Throws the EConvertError that SplitName would throw, for `first`
// before `second`.
int CompareNames(std::string_view first, std::string_view second);

// CompareNames(first, second) with the numbers limited by `limit`; with
// kAnyLength it never throws.
int CompareNames(std::string_view first, std::string_view second, NumberLimit limit);

// The natural order's comparison for TStringList::CustomSort: the name at
// index1 against the name at index2 of `list`. The name at index1 is split
// before the one at index2 is read.
int CustomCompare(const TStringList& list, int index1, int index2);

}  // namespace vesmarin
