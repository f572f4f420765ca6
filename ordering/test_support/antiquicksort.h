// An input on which the string list's quicksort partitions as unevenly as it
// can, built by running the sort itself against an adversary (M. D. McIlroy,
// "A Killer Adversary for Quicksort", 1999).
//
// Every item starts as "gas", a value above all others but not yet fixed. When
// the sort compares two gas items, the adversary fixes one of them to the next
// small value: the one that took part in the previous comparison, which is the
// pivot of the running pass. The pivot thus turns out to be the smallest item
// left, and each pass splits off almost nothing. Every answer given stays true
// for the values fixed at the end, so sorting those values again takes the
// very same steps.
#pragma once

#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "quicksort.h"

namespace vesmarin::testing {

struct Adversary {
  // values[p]: the rank (0 to n - 1) of the item to put at position p.
  std::vector<int> values;
  // The comparisons the sort made against the adversary.
  std::int64_t comparisons = 0;
};

inline Adversary AntiQuicksort(int count) {
  const int gas = count;  // above every fixed value
  Adversary adversary;
  adversary.values.assign(static_cast<std::size_t>(count), gas);
  std::vector<int>& value = adversary.values;  // by item, and item p starts at position p
  std::vector<int> itemAt(static_cast<std::size_t>(count));
  std::iota(itemAt.begin(), itemAt.end(), 0);
  int fixed = 0;
  int candidate = -1;
  auto valueOf = [&value](int item) -> int& { return value[static_cast<std::size_t>(item)]; };
  detail::QuickSort(
      0, count - 1,
      [&](int i, int j) {
        ++adversary.comparisons;
        const int x = itemAt[static_cast<std::size_t>(i)];
        const int y = itemAt[static_cast<std::size_t>(j)];
        if (valueOf(x) == gas && valueOf(y) == gas) valueOf(x == candidate ? x : y) = fixed++;
        if (valueOf(x) == gas) {
          candidate = x;
        } else if (valueOf(y) == gas) {
          candidate = y;
        }
        return valueOf(x) < valueOf(y) ? -1 : valueOf(x) > valueOf(y) ? 1 : 0;
      },
      [&itemAt](int i, int j) {
        std::swap(itemAt[static_cast<std::size_t>(i)], itemAt[static_cast<std::size_t>(j)]);
      });
  // Items never compared with one another while gas take the remaining ranks
  // in any order: they were only ever found above fixed values.
  for (int& v : value) {
    if (v == gas) v = fixed++;
  }
  return adversary;
}

}  // namespace vesmarin::testing
