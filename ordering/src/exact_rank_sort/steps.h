// The quicksort's steps on ranks one at a time: the end of a partition pass
// from where its scans stand (the block pass ends with them), and whole short
// ranges.
#pragma once

#include <cstdint>
#include <utility>

#include "exact_rank_sort.h"
#include "quicksort.h"

namespace vesmarin::detail {
// For exact_rank_sort.cpp alone: local to it, as one file's functions are, so
// that the compiler inlines them where they are called once.
namespace {

using Rank = std::uint32_t;

struct Arrays {
  Rank* rank;
  std::uint32_t* order;

  void Exchange(int a, int b) const {
    std::swap(rank[a], rank[b]);
    std::swap(order[a], order[b]);
  }
};

// The steps of a pass (PartitionSteps) from scans at i and j on, one
// position at a time: the pass itself over [i, j] at first, or where the
// step-by-step scans would be after an exchange.
PartitionEnds FinishPass(const Arrays& a, Rank pivot, int i, int j) {
  const Rank* const rank = a.rank;
  return PartitionSteps(
      i, j,
      [rank, pivot](int up, int) {
        while (rank[up] < pivot) ++up;
        return up;
      },
      [rank, pivot](int, int down) {
        while (rank[down] > pivot) --down;
        return down;
      },
      [&a](int up, int down) { a.Exchange(up, down); });
}

// Sorts a short range [l, r] by the steps alone, on a stack of its own.
void SortShort(const Arrays& a, int l, int r) {
  struct Range {
    int left;
    int right;
  };
  Range pending[kRankShortMax / 2];  // right parts of two or more, disjoint
  int waiting = 0;
  for (;;) {
    while (l < r) {
      const PartitionEnds ends = FinishPass(a, a.rank[PivotOf(l, r)], l, r);
      if (ends.i < r) pending[waiting++] = {ends.i, r};
      r = ends.j;
    }
    if (waiting == 0) return;
    --waiting;
    l = pending[waiting].left;
    r = pending[waiting].right;
  }
}

}  // namespace
}  // namespace vesmarin::detail
