// Orders built from a sorted order by its groups of names that compare equal:
// the groups reversed, and the first name of each group.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace vesmarin::cli {

// A three-way comparison of two names in the order sorted by.
using NameCompare = std::function<int(std::string_view, std::string_view)>;

// The groups of names that compare equal, in the reverse order of groups,
// each group's names in the order they had.
std::vector<std::uint32_t> ReverseGroups(std::span<const std::string_view> names,
                                         const std::vector<std::uint32_t>& order,
                                         const NameCompare& compare);

// Keeps one name of each group that compares equal, where the group stands:
// the first of them in the input, whatever order the ties took.
void KeepFirstOfEach(std::span<const std::string_view> names, std::vector<std::uint32_t>& order,
                     const NameCompare& compare);

}  // namespace vesmarin::cli
