// The in-place walk of the natural order, for the sort keys' slow path.
#pragma once

#include <cstddef>
#include <string_view>

#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"

namespace vesmarin::detail {

// CompareNames(first, second, kLimit), for two names whose first `skip` bytes
// hold no digit and are equal once upper-cased, so the walk starts there.
template <NumberLimit kLimit = NumberLimit::kInt32>
int CompareNamesFrom(std::string_view first, std::string_view second, std::size_t skip);

extern template int CompareNamesFrom<NumberLimit::kInt32>(std::string_view, std::string_view,
                                                          std::size_t);
extern template int CompareNamesFrom<NumberLimit::kAnyLength>(std::string_view, std::string_view,
                                                              std::size_t);

// True when the first digit run of `name` has a value above 2147483647.
bool NumberOverflows(std::string_view name) noexcept;

// The error SplitName raises for `name`, whose number overflows.
EConvertError ConvertError(std::string_view name);

}  // namespace vesmarin::detail
