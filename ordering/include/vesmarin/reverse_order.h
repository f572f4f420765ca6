// An order reversed the way a stable sort's is: the groups of names that
// compare equal in the reverse order, each group's names in the order they
// had, so that ties keep their input order (vesmarin-sort --reverse --stable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vesmarin {

// `order` holds positions in `names`, sorted by `compare` (three-way, 0 for
// names that compare equal).
template <class Compare>
std::vector<std::uint32_t> ReverseGroups(std::span<const std::string_view> names,
                                         std::span<const std::uint32_t> order,
                                         const Compare& compare) {
  std::vector<std::uint32_t> reversed;
  reversed.reserve(order.size());
  for (std::size_t end = order.size(); end > 0;) {
    std::size_t begin = end - 1;
    while (begin > 0 && compare(names[order[begin - 1]], names[order[begin]]) == 0) --begin;
    reversed.insert(reversed.end(), order.begin() + static_cast<std::ptrdiff_t>(begin),
                    order.begin() + static_cast<std::ptrdiff_t>(end));
    end = begin;
  }
  return reversed;
}

}  // namespace vesmarin
