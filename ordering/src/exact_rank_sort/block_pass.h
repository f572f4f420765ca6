// The plain partition pass, scanning the ranks a block at a time.
// Technique: offset-buffer block partitioning, from Edelkamp & Weiss,
// "BlockQuicksort: Avoiding Branch Mispredictions in Quicksort", ESA 2016.
#pragma once

#include <algorithm>
#include <cstdint>

#include "exact_rank_sort.h"
#include "exact_rank_sort/steps.h"

namespace vesmarin::detail {
// For exact_rank_sort.cpp alone: local to it, as one file's functions are, so
// that the compiler inlines them where they are called once.
namespace {

// Positions per block of the plain pass's scans (offsets fit a byte).
constexpr int kScanBlock = kRankBlockScanMin / 2;
static_assert(kScanBlock <= 256);

// One partition pass over [l, r] that scans the ranks themselves. The left
// scan's stops (ranks at or above the pivot's) and the right scan's (at or
// below) are collected a block at a time from both ends and exchanged in pairs,
// as the step-by-step scans would, while the blocks do not meet; the steps
// themselves finish the pass from where the blocks left the scans.
PartitionEnds PlainPass(const Arrays& a, int l, int r) {
  const Rank* const rank = a.rank;
  const Rank pivot = rank[PivotOf(l, r)];
  int i = l;
  int j = r;
  if (r - l + 1 >= 2 * kScanBlock) {
    std::uint8_t lows[kScanBlock];
    std::uint8_t highs[kScanBlock];
    int lowCount = 0;
    int lowNext = 0;
    int highCount = 0;
    int highNext = 0;
    int lowBlock = l;   // first position of the left block
    int highBlock = r;  // last position of the right block
    while (highBlock - lowBlock + 1 >= 2 * kScanBlock) {
      if (lowNext == lowCount) {
        lowCount = 0;
        lowNext = 0;
        for (int k = 0; k < kScanBlock; ++k) {
          lows[lowCount] = static_cast<std::uint8_t>(k);
          lowCount += rank[lowBlock + k] >= pivot;
        }
      }
      if (highNext == highCount) {
        highCount = 0;
        highNext = 0;
        for (int k = 0; k < kScanBlock; ++k) {
          highs[highCount] = static_cast<std::uint8_t>(k);
          highCount += rank[highBlock - k] <= pivot;
        }
      }
      const int pairs = std::min(lowCount - lowNext, highCount - highNext);
      for (int k = 0; k < pairs; ++k) {
        a.Exchange(lowBlock + lows[lowNext + k], highBlock - highs[highNext + k]);
      }
      lowNext += pairs;
      highNext += pairs;
      if (lowNext == lowCount) lowBlock += kScanBlock;
      if (highNext == highCount) highBlock -= kScanBlock;
    }
    // Between the last exchange and these positions the scans meet no stop.
    i = lowNext < lowCount ? lowBlock + lows[lowNext] : lowBlock;
    j = highNext < highCount ? highBlock - highs[highNext] : highBlock;
  }
  return FinishPass(a, pivot, i, j);
}

}  // namespace
}  // namespace vesmarin::detail
