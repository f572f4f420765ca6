// An index of the minima and maxima of a range's ranks, which tells a scan
// where it stops.
// Technique: min/max segment tree (a range-minimum tree, here with sixteen
// children a node and leaves of sixteen positions), searched top-down for the
// first (last) leaf whose bound reaches the pivot.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "exact_rank_sort/lane_tests.h"
#include "exact_rank_sort/steps.h"

namespace vesmarin::detail {
// For exact_rank_sort.cpp alone: local to it, as one file's functions are, so
// that the compiler inlines them where they are called once.
namespace {

// Positions per leaf of the index: a scan compares them with the pivot all at
// once, as it does a group's entries.
constexpr int kLeafLog = 4;
constexpr int kLeaf = 1 << kLeafLog;

// Bounds on the ranks of the positions [lo, hi]: a leaf bounds kLeaf positions,
// an entry of each level above bounds kFan entries of the level below, and the
// top level is one group. A scan compares a leaf's positions, or a group's
// entries, with the pivot all at once.
//
// An entry always holds the bounds of its children; a leaf's bounds may be
// loose, but they always bound its positions inside the range being sorted.
// An exchange widens the two leaves it writes to (the one that receives a rank
// at or below the pivot lowers its minimum, the other raises its maximum) and
// never narrows one: a bound gone loose is made exact when it misleads a scan,
// which then costs one wasted descent. What bounds positions outside the range
// does not matter, so the parts of a range share one index on one thread and
// need no work between their passes. The scans read ranks only inside
// [from, to].
class RangeIndex {
 public:
  RangeIndex(const Rank* rank, int lo, int hi) : lo_(lo) {
    const std::size_t leaves = Leaf(hi) + 1;
    for (std::size_t entries = leaves;; entries = (entries + kFan - 1) / kFan) {
      const std::size_t groups = (entries + kFan - 1) / kFan;
      levels_.push_back(low_.size());
      low_.resize(low_.size() + groups * kFan, kNoLow);
      high_.resize(high_.size() + groups * kFan, 0);
      if (groups == 1) break;
    }
    for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
      const auto [low, high] = Over(rank, Start(leaf), std::min(End(leaf), hi));
      low_[leaf] = low;
      high_[leaf] = high;
    }
    for (std::size_t level = 1, entries = leaves; level < levels_.size(); ++level) {
      entries = (entries + kFan - 1) / kFan;
      for (std::size_t e = 0; e < entries; ++e) Join(level, e);
    }
  }

  // The first position in [from, to] whose rank is `pivot` or above; to + 1
  // when there is none.
  int NextAtLeast(const Rank* rank, int from, int to, Rank pivot) {
    if (to - from < kWindow) {
      for (int p = from; p <= to; ++p) {
        if (rank[p] >= pivot) return p;
      }
      return to + 1;
    }
    if (const unsigned found = AtLeast(rank + from, pivot)) return from + Offset(Lowest(found));
    // Leaves next..last are left, the last one up to `to`, whose bound may
    // also cover positions past `to`.
    const std::size_t last = Leaf(to);
    for (std::size_t next = Leaf(from) + 1; next <= last;) {
      auto [level, e] = FirstReaching(next, last, pivot);
      if (level == kNone) return to + 1;
      // An entry holds the bounds of its children, so only the entry of
      // `to`, whose children past `to` do not count, can lack one that
      // reaches the pivot.
      for (; level > 0; --level) {
        const std::size_t children = e * kFan;
        const std::size_t bound = std::min((last >> (kFanLog * (level - 1))) - children, kFan - 1);
        const unsigned found =
            AtLeast(&high_[levels_[level - 1] + children], pivot) & Lanes(0, bound);
        if (found == 0) return to + 1;
        e = children + Lowest(found);
      }
      if (e < last || End(e) == to) {
        if (const unsigned found = AtLeast(rank + Start(e), pivot)) {
          return Start(e) + Offset(Lowest(found));
        }
      } else {
        for (int p = Start(e); p <= to; ++p) {
          if (rank[p] >= pivot) return p;
        }
      }
      if (e == last) return to + 1;
      TightenLeaf(rank, e);
      next = e + 1;
    }
    return to + 1;
  }

  // The last position in [from, to] whose rank is `pivot` or below; from - 1
  // when there is none.
  int PrevAtMost(const Rank* rank, int from, int to, Rank pivot) {
    if (to - from < kWindow) {
      for (int p = to; p >= from; --p) {
        if (rank[p] <= pivot) return p;
      }
      return from - 1;
    }
    if (const unsigned found = AtMost(rank + to - (kWindow - 1), pivot)) {
      return to - (kWindow - 1) + Offset(Highest(found));
    }
    // Leaves first..end - 1 are left, the first one down to `from`.
    const std::size_t first = Leaf(from);
    for (std::size_t end = Leaf(to); end > first;) {
      auto [level, e] = LastReaching(first, end - 1, pivot);
      if (level == kNone) return from - 1;
      for (; level > 0; --level) {
        const std::size_t children = e * kFan;
        const std::size_t bound = first >> (kFanLog * (level - 1));
        const unsigned found = AtMost(&low_[levels_[level - 1] + children], pivot) &
                               Lanes(bound > children ? bound - children : 0, kFan - 1);
        if (found == 0) return from - 1;
        e = children + Highest(found);
      }
      if (e > first || Start(e) == from) {
        if (const unsigned found = AtMost(rank + Start(e), pivot)) {
          return Start(e) + Offset(Highest(found));
        }
      } else {
        for (int p = End(e); p >= from; --p) {
          if (rank[p] <= pivot) return p;
        }
      }
      if (e == first) return from - 1;
      TightenLeaf(rank, e);
      end = e;
    }
    return from - 1;
  }

  // After an exchange: `position` now holds `rank`, at or below the pivot
  // (Lower) or at or above it (Raise).
  void Lower(int position, Rank rank) {
    std::size_t e = Leaf(position);
    for (std::size_t level = 0; level < levels_.size() && low_[levels_[level] + e] > rank;
         ++level, e /= kFan) {
      low_[levels_[level] + e] = rank;
    }
  }

  void Raise(int position, Rank rank) {
    std::size_t e = Leaf(position);
    for (std::size_t level = 0; level < levels_.size() && high_[levels_[level] + e] < rank;
         ++level, e /= kFan) {
      high_[levels_[level] + e] = rank;
    }
  }

 private:
  static constexpr Rank kNoLow = UINT32_MAX;
  static constexpr std::size_t kNone = SIZE_MAX;
  // Positions compared with the pivot at once, a leaf's worth.
  static constexpr int kWindow = kLeaf;
  static_assert(kLeaf == kFan, "a leaf's positions are compared like a group's entries");

  struct Entry {
    std::size_t level;
    std::size_t e;
  };

  std::size_t Leaf(int position) const {
    return static_cast<std::size_t>(position - lo_) >> kLeafLog;
  }
  int Start(std::size_t leaf) const { return lo_ + (static_cast<int>(leaf) << kLeafLog); }
  // The last position of a leaf, short of INT_MAX for the last leaf (which
  // may run past the range anyway).
  int End(std::size_t leaf) const {
    const int start = Start(leaf);
    return start + std::min(kLeaf - 1, INT_MAX - start);
  }
  static int Offset(std::size_t lane) { return static_cast<int>(lane); }

  // The first entry over leaves a..z (a <= z) whose maximum reaches the pivot,
  // looking at a level's group at a time and going up where it finds none.
  Entry FirstReaching(std::size_t a, std::size_t z, Rank pivot) const {
    for (std::size_t level = 0; a <= z; ++level, a = a / kFan + 1, z /= kFan) {
      const std::size_t group = a / kFan * kFan;
      const unsigned found = AtLeast(&high_[levels_[level] + group], pivot) &
                             Lanes(a - group, std::min(z - group, kFan - 1));
      if (found != 0) return {level, group + Lowest(found)};
    }
    return {kNone, 0};
  }

  // The last entry over leaves a..z (a <= z) whose minimum reaches the pivot.
  Entry LastReaching(std::size_t a, std::size_t z, Rank pivot) const {
    for (std::size_t level = 0;; ++level) {
      const std::size_t group = z / kFan * kFan;
      const unsigned found = AtMost(&low_[levels_[level] + group], pivot) &
                             Lanes(a > group ? a - group : 0, z - group);
      if (found != 0) return {level, group + Highest(found)};
      if (a >= group) return {kNone, 0};
      a /= kFan;
      z = z / kFan - 1;
    }
  }

  static std::pair<Rank, Rank> Over(const Rank* rank, int from, int to) {
    Rank low = kNoLow;
    Rank high = 0;
    for (int p = from; p <= to; ++p) {
      low = std::min(low, rank[p]);
      high = std::max(high, rank[p]);
    }
    return {low, high};
  }

  // Sets entry e of `level` (> 0) to the bounds of its children; false when
  // it held them already.
  bool Join(std::size_t level, std::size_t e) {
    const std::size_t children = levels_[level - 1] + e * kFan;
    Rank low = kNoLow;
    Rank high = 0;
    for (std::size_t k = 0; k < kFan; ++k) {
      low = std::min(low, low_[children + k]);
      high = std::max(high, high_[children + k]);
    }
    const std::size_t at = levels_[level] + e;
    if (low_[at] == low && high_[at] == high) return false;
    low_[at] = low;
    high_[at] = high;
    return true;
  }

  // Makes the bounds of a leaf whose positions all lie inside the range
  // exact, and those of the entries above it.
  void TightenLeaf(const Rank* rank, std::size_t leaf) {
    Rank low = kNoLow;
    Rank high = 0;
    for (const Rank* p = rank + Start(leaf); p != rank + Start(leaf) + kLeaf; ++p) {
      low = std::min(low, *p);
      high = std::max(high, *p);
    }
    low_[leaf] = low;
    high_[leaf] = high;
    std::size_t e = leaf;
    for (std::size_t level = 1; level < levels_.size(); ++level) {
      e /= kFan;
      if (!Join(level, e)) break;
    }
  }

  int lo_;
  std::vector<std::size_t> levels_;  // where each level starts; levels_[0] = 0: the leaves
  std::vector<Rank> low_;
  std::vector<Rank> high_;
};

}  // namespace
}  // namespace vesmarin::detail
