// The string list's quicksort, as a template over "compare two positions" and
// "exchange two positions", so that every sort of the project takes the same
// steps and leaves names that compare equal in the same places.
#pragma once

#include <utility>
#include <vector>

namespace vesmarin::detail {

// The positions where one partition pass leaves its scans: the range's left
// part is [left, j] and its right part [i, right]; i > j.
struct PartitionEnds {
  int i;
  int j;
};

// The position of the pivot of a pass over [left, right]: the middle one,
// (left + right) / 2 without overflow.
constexpr int PivotOf(int left, int right) {
  return left + (right - left) / 2;
}

// The steps of a partition pass, its scans standing at i and j: the left scan
// stops at the first item from i up that does not order before the pivot's,
// the right scan at the first from j down that does not order after it; while
// the two have not crossed, their items are exchanged and the scans go on past
// them. This is the quicksort's rule, which every way of running a pass
// follows. scanUp(i, j) and scanDown(from, j) return the stops, given the part
// [i, j] the pass has not passed over yet (`from` the left scan's start):
// bounds for a scan that jumps to its stop; a scan that steps needs none, as
// the pivot or an item just exchanged stops it.
template <class ScanUp, class ScanDown, class Exchange>
PartitionEnds PartitionSteps(int i, int j, ScanUp&& scanUp, ScanDown&& scanDown,
                             Exchange&& exchange) {
  do {
    const int from = i;
    i = scanUp(i, j);
    j = scanDown(from, j);
    if (i <= j) {
      exchange(i, j);
      ++i;
      --j;
    }
  } while (i <= j);
  return {i, j};
}

// One partition pass over [left, right] (left < right) with the scans given:
// scanUp(i, pivot) returns the first position from i up whose item does not
// order before the pivot's, scanDown(j, pivot) the first from j down whose
// item does not order after it. The pivot's index follows its item when an
// exchange moves it, so the whole pass compares against one item.
template <class ScanUp, class ScanDown, class Exchange>
PartitionEnds PartitionPassWith(int left, int right, ScanUp& scanUp, ScanDown& scanDown,
                                Exchange& exchange) {
  int pivot = PivotOf(left, right);
  return PartitionSteps(
      left, right, [&](int i, int) { return scanUp(i, pivot); },
      [&](int, int j) { return scanDown(j, pivot); },
      [&](int i, int j) {
        exchange(i, j);
        if (pivot == i) {
          pivot = j;
        } else if (pivot == j) {
          pivot = i;
        }
      });
}

// One partition pass whose scans step one position at a time. The pivot is
// always the second operand of `compare`.
template <class Compare, class Exchange>
PartitionEnds PartitionPass(int left, int right, Compare& compare, Exchange& exchange) {
  auto scanUp = [&compare](int i, int pivot) {
    while (compare(i, pivot) < 0) ++i;
    return i;
  };
  auto scanDown = [&compare](int j, int pivot) {
    while (compare(j, pivot) > 0) --j;
    return j;
  };
  return PartitionPassWith(left, right, scanUp, scanDown, exchange);
}

// Sorts [left, right]: a pass, then the left part, then the right part. The
// parts wait on a stack of our own instead of the call stack, so partitions
// that never balance cost memory on the heap, not stack frames.
template <class Compare, class Exchange>
void QuickSort(int left, int right, Compare compare, Exchange exchange) {
  if (left >= right) return;
  std::vector<std::pair<int, int>> pending{{left, right}};
  while (!pending.empty()) {
    const auto [l, r] = pending.back();
    pending.pop_back();
    const PartitionEnds ends = PartitionPass(l, r, compare, exchange);
    if (ends.i < r) pending.emplace_back(ends.i, r);  // after the left part
    if (l < ends.j) pending.emplace_back(l, ends.j);  // next
  }
}

}  // namespace vesmarin::detail
