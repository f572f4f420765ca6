/*
 * Both functions work on indices into `names` and rely on `order` being sorted already, as only
 * neighbours are compared to find the groups.
 */
#include "group_order.h"

#include <algorithm>

#include "vesmarin/reverse_order.h"

namespace vesmarin::cli {

std::vector<std::uint32_t> ReverseGroups(std::span<const std::string_view> names,
                                         const std::vector<std::uint32_t>& order,
                                         const NameCompare& compare) {
  return vesmarin::ReverseGroups(names, std::span<const std::uint32_t>(order), compare);
}

void KeepFirstOfEach(std::span<const std::string_view> names, std::vector<std::uint32_t>& order,
                     const NameCompare& compare) {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || compare(names[order[kept - 1]], names[order[k]]) != 0) {
      // Writing in place is sound because `kept` never passes `k`: only entries already read are
      // overwritten. An order 4, 1, 3 with 4 and 1 equal becomes 1, 3.
      order[kept++] = order[k];
    } else {
      order[kept - 1] = std::min(order[kept - 1], order[k]);
    }
  }
  order.resize(kept);
}

}  // namespace vesmarin::cli
