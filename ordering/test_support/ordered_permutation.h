// Whether a sort's result is its input reordered by a given order: the same
// names, each as often, and every name at or before the next. Each check gives
// a description of the first fault it finds, or "" when there is none, so that
// tests (expect_ordered_permutation.h) and fuzz targets report it alike.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmarin::testing {

// A comparison of two names: negative, zero or positive.
using NameOrder = std::function<int(std::string_view first, std::string_view second)>;

// "" when `result` holds exactly the names of `input`, each as often; else the
// first name (in byte order) found more often in one than in the other.
std::string PermutationFault(const std::vector<std::string>& result,
                             const std::vector<std::string>& input);

// "" when no name orders after the next one by `order`; else the first such
// pair. Lists of up to `allPairsUpTo` names are checked pair by pair, every
// name against every later one, which also finds an order that is not
// transitive; longer ones neighbour by neighbour.
std::string OrderFault(const std::vector<std::string>& names, const NameOrder& order,
                       std::size_t allPairsUpTo = 0);

// PermutationFault, then OrderFault on `result`.
std::string OrderedPermutationFault(const std::vector<std::string>& result,
                                    const std::vector<std::string>& input, const NameOrder& order,
                                    std::size_t allPairsUpTo = 0);

}  // namespace vesmarin::testing
