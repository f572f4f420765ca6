// The natural order by its definition: split both names with SplitName and
// compare the pieces. The reference against which the in-place comparison is
// checked.
#pragma once

#include <string_view>

namespace vesmarin::testing {

// -1, 0 or 1; throws what SplitName throws, for `first` before `second`.
int CompareBySplit(std::string_view first, std::string_view second);

// The order with numbers of any length, by its definition and without the
// library: each name cut into its upper-cased prefix, the significant digits
// of its first digit run and its upper-cased suffix; the digits compare as
// strings, the shorter first. Never throws.
int CompareBySignificantDigits(std::string_view first, std::string_view second);

}  // namespace vesmarin::testing
