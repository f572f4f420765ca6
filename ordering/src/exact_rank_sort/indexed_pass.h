// The indexed partition pass: each scan asks the min/max tree where it stops,
// so a pass costs O(log n) per exchange instead of O(n).
#pragma once

#include <utility>

#include "exact_rank_sort/min_max_tree.h"
#include "exact_rank_sort/steps.h"
#include "quicksort.h"

namespace vesmarin::detail {
// For exact_rank_sort.cpp alone: local to it, as one file's functions are, so
// that the compiler inlines them where they are called once.
namespace {

// One partition pass over [l, r] whose scans ask the index; it exchanges
// exactly what the plain pass does. Only [i, j] is as the pass found it: the
// item just exchanged to j + 1 (i - 1) stops the left (right) scan, and the
// pivot stops both at first. Returns the number of exchanges too.
std::pair<PartitionEnds, int> IndexedPass(const Arrays& a, int l, int r, RangeIndex& index) {
  const Rank pivot = a.rank[PivotOf(l, r)];
  int exchanges = 0;
  const PartitionEnds ends = PartitionSteps(
      l, r, [&](int i, int j) { return index.NextAtLeast(a.rank, i, j, pivot); },
      [&](int from, int j) { return index.PrevAtMost(a.rank, from, j, pivot); },
      [&](int i, int j) {
        a.Exchange(i, j);
        ++exchanges;
        index.Lower(i, a.rank[i]);
        index.Raise(j, a.rank[j]);
      });
  return {ends, exchanges};
}

}  // namespace
}  // namespace vesmarin::detail
