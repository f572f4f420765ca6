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

// One partition pass over [left, right] (left < right) with the scans given:
// scanUp(i, pivot) returns the first position from i up whose item does not
// order before the pivot's, scanDown(j, pivot) the first from j down whose
// item does not order after it. The pivot's index follows its item when an
// exchange moves it, so the whole pass compares against one item.
template <class ScanUp, class ScanDown, class Exchange>
PartitionEnds PartitionPassWith(int left, int right, ScanUp& scanUp, ScanDown& scanDown,
                                Exchange& exchange) {
  int i = left;
  int j = right;
  int pivot = left + (right - left) / 2;  // (left + right) / 2 without overflow
  do {
    i = scanUp(i, pivot);
    j = scanDown(j, pivot);
    if (i <= j) {
      exchange(i, j);
      if (pivot == i) {
        pivot = j;
      } else if (pivot == j) {
        pivot = i;
      }
      ++i;
      --j;
    }
  } while (i <= j);
  return {i, j};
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
