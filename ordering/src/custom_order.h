// The in-place walk of the custom order, for the sort keys' slow path.
#pragma once

#include <cstddef>
#include <string_view>

#include "vesmarin/exceptions.h"

namespace vesmarin::detail {

// CompareNames(first, second), for two names whose first `skip` bytes hold no
// digit and are equal once upper-cased, so the walk starts there.
int CompareNamesFrom(std::string_view first, std::string_view second, std::size_t skip);

// True when the first digit run of `name` has a value above 2147483647.
bool NumberOverflows(std::string_view name) noexcept;

// The error SplitName raises for `name`, whose number overflows.
EConvertError ConvertError(std::string_view name);

}  // namespace vesmarin::detail
