#include "group_order.h"

#include <algorithm>

namespace vesmarin::cli {

std::vector<std::uint32_t> ReverseGroups(std::span<const std::string_view> names,
                                         const std::vector<std::uint32_t>& order,
                                         const NameCompare& compare) {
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

void KeepFirstOfEach(std::span<const std::string_view> names, std::vector<std::uint32_t>& order,
                     const NameCompare& compare) {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || compare(names[order[kept - 1]], names[order[k]]) != 0) {
      order[kept++] = order[k];
    } else {
      order[kept - 1] = std::min(order[kept - 1], order[k]);
    }
  }
  order.resize(kept);
}

}  // namespace vesmarin::cli
