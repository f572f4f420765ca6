// Placeholder until the tree-driven form lands: the plain quicksort steps on ranks.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "vesmarin/detail/quicksort.h"

namespace vesmarin::detail {

// Sorts ranks ascending in place through index callbacks, applying each swap to order too, so
// order must be at least as long as ranks.
inline void ExactRankSort(std::span<std::uint32_t> ranks, std::span<std::uint32_t> order,
                          unsigned) {
  // Empty ranks give the bounds 0 and -1.
  QuickSort(
      0, static_cast<int>(ranks.size()) - 1,
      [&](int i, int p) {
        const auto a = ranks[static_cast<std::size_t>(i)];
        const auto b = ranks[static_cast<std::size_t>(p)];
        // Compared, not subtracted: unsigned 1 - 2 would wrap to 4294967295.
        return a < b ? -1 : a > b ? 1 : 0;
      },
      [&](int i, int j) {
        std::swap(ranks[static_cast<std::size_t>(i)], ranks[static_cast<std::size_t>(j)]);
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
      });
}

}  // namespace vesmarin::detail
