// The quicksort's steps on ranks. Two ways to run a partition pass give the
// same exchanges:
// - a plain pass scans block by block without branches on the ranks, and
//   pairs the stops of the left scan with those of the right scan in order;
// - an indexed pass asks a tree of the range's minima and maxima where each
//   scan stops, so it costs O(log n) per exchange instead of O(n) per pass.
// A range takes plain passes until they keep splitting off almost nothing,
// then indexed ones until a pass exchanges many items again.
#include "exact_rank_sort.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "quicksort.h"
#include "task_pool.h"

namespace vesmarin::detail {
namespace {

using Rank = std::uint32_t;

// Positions per leaf of the index, and entries per group of a level above:
// a scan compares either with the pivot all at once.
constexpr int kLeafLog = 4;
constexpr int kLeaf = 1 << kLeafLog;
constexpr int kFanLog = 4;
constexpr std::size_t kFan = std::size_t{1} << kFanLog;
// A plain pass is bad when its smaller part holds less than 1/kBadShare of its
// range. One with more exchanges than 1/kPlainShare of its range sends its
// parts back to plain passes: there a scan costs less than the index.
constexpr int kBadShare = 64;
constexpr int kPlainShare = 32;
// Positions per block of the plain pass's scans (offsets fit a byte).
constexpr int kScanBlock = kRankBlockScanMin / 2;
static_assert(kScanBlock <= 256);

struct Arrays {
  Rank* rank;
  std::uint32_t* order;

  void Exchange(int a, int b) const {
    std::swap(rank[a], rank[b]);
    std::swap(order[a], order[b]);
  }
};

// The steps of a pass from scans at i and j on: the pass itself over [i, j]
// at first, or where the step-by-step scans would be after an exchange.
PartitionEnds FinishPass(const Arrays& a, Rank pivot, int i, int j) {
  const Rank* const rank = a.rank;
  for (;;) {
    while (rank[i] < pivot) ++i;
    while (rank[j] > pivot) --j;
    if (i <= j) {
      a.Exchange(i, j);
      ++i;
      --j;
    }
    if (i > j) return {i, j};
  }
}

// One partition pass over [l, r] that scans the ranks themselves. The left
// scan's stops (ranks at or above the pivot's) and the right scan's (at or
// below) are collected a block at a time from both ends and exchanged in pairs,
// as the step-by-step scans would, while the blocks do not meet; the steps
// themselves finish the pass from where the blocks left the scans.
PartitionEnds PlainPass(const Arrays& a, int l, int r) {
  const Rank* const rank = a.rank;
  const Rank pivot = rank[l + (r - l) / 2];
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
      const PartitionEnds ends = FinishPass(a, a.rank[l + (r - l) / 2], l, r);
      if (ends.i < r) pending[waiting++] = {ends.i, r};
      r = ends.j;
    }
    if (waiting == 0) return;
    --waiting;
    l = pending[waiting].left;
    r = pending[waiting].right;
  }
}

// Bit k set where group[k] >= pivot (AtLeast) or group[k] <= pivot (AtMost),
// for the kFan entries of a group.
#if defined(__SSE2__)
// Unsigned comparisons as signed ones with the top bit flipped.
inline __m128i Flip(__m128i x) {
  return _mm_xor_si128(x, _mm_set1_epi32(INT32_MIN));
}

inline unsigned Bits(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d))));
}

inline __m128i Load(const Rank* group, int k) {
  return Flip(_mm_loadu_si128(reinterpret_cast<const __m128i*>(group) + k));
}

inline unsigned AtLeast(const Rank* group, Rank pivot) {
  const __m128i p = Flip(_mm_set1_epi32(static_cast<int>(pivot)));
  return ~Bits(_mm_cmpgt_epi32(p, Load(group, 0)), _mm_cmpgt_epi32(p, Load(group, 1)),
               _mm_cmpgt_epi32(p, Load(group, 2)), _mm_cmpgt_epi32(p, Load(group, 3))) &
         0xffffu;
}

inline unsigned AtMost(const Rank* group, Rank pivot) {
  const __m128i p = Flip(_mm_set1_epi32(static_cast<int>(pivot)));
  return ~Bits(_mm_cmpgt_epi32(Load(group, 0), p), _mm_cmpgt_epi32(Load(group, 1), p),
               _mm_cmpgt_epi32(Load(group, 2), p), _mm_cmpgt_epi32(Load(group, 3), p)) &
         0xffffu;
}
#else
inline unsigned AtLeast(const Rank* group, Rank pivot) {
  unsigned bits = 0;
  for (unsigned k = 0; k < kFan; ++k) bits |= unsigned{group[k] >= pivot} << k;
  return bits;
}

inline unsigned AtMost(const Rank* group, Rank pivot) {
  unsigned bits = 0;
  for (unsigned k = 0; k < kFan; ++k) bits |= unsigned{group[k] <= pivot} << k;
  return bits;
}
#endif

// Bits begin..end (0 <= begin <= end < kFan).
inline unsigned Lanes(std::size_t begin, std::size_t end) {
  return (2u << end) - (1u << begin);
}

inline std::size_t Lowest(unsigned bits) {
  return static_cast<std::size_t>(std::countr_zero(bits));
}

inline std::size_t Highest(unsigned bits) {
  return static_cast<std::size_t>(std::bit_width(bits)) - 1;
}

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

// One partition pass over [l, r] whose scans ask the index; it exchanges
// exactly what the plain pass does. Returns the number of exchanges too.
std::pair<PartitionEnds, int> IndexedPass(const Arrays& a, int l, int r, RangeIndex& index) {
  const Rank pivot = a.rank[l + (r - l) / 2];
  int i = l;
  int j = r;
  int exchanges = 0;
  for (;;) {
    // Only [i, j] is as the pass found it; the item just exchanged to j + 1
    // (i - 1) stops the left (right) scan, and the pivot stops both at first.
    const int from = i;
    i = index.NextAtLeast(a.rank, i, j, pivot);
    j = index.PrevAtMost(a.rank, from, j, pivot);
    if (i > j) break;
    a.Exchange(i, j);
    ++exchanges;
    index.Lower(i, a.rank[i]);
    index.Raise(j, a.rank[j]);
    ++i;
    --j;
    if (i > j) break;
  }
  return {{i, j}, exchanges};
}

// A range waiting to be sorted, with the way its next pass runs.
struct Part {
  int left;
  int right;
  int badAllowed;                     // bad plain passes left before the range is indexed
  std::shared_ptr<RangeIndex> index;  // set: indexed passes, on this thread only

  int Size() const { return right - left + 1; }
};

class Sorter {
 public:
  Sorter(Arrays arrays, TaskPool* pool) : arrays_(arrays), pool_(pool) {}

  // One pass over `part`, which then holds the left part; returns the right.
  Part Step(Part& part) const {
    const int l = part.left;
    const int r = part.right;
    const int size = part.Size();
    Part high{0, r, part.badAllowed, nullptr};
    if (part.index && size >= kRankIndexMin) {
      const auto [ends, exchanges] = IndexedPass(arrays_, l, r, *part.index);
      part.right = ends.j;
      high.left = ends.i;
      if (exchanges > size / kPlainShare) {
        part.index = nullptr;
        part.badAllowed = high.badAllowed = kRankBadPasses;
      } else {
        high.index = part.index;
      }
    } else {
      const PartitionEnds ends = PlainPass(arrays_, l, r);
      part.right = ends.j;
      high.left = ends.i;
      part.index = nullptr;
      if (std::min(part.Size(), high.Size()) < size / kBadShare) {
        part.badAllowed = --high.badAllowed;
        if (part.badAllowed < 0 && size >= kRankIndexMin) {
          part.index = std::make_shared<RangeIndex>(arrays_.rank, l, r);
          high.index = part.index;
        }
      }
    }
    return high;
  }

  // Sorts `part` to the end; parts large enough go to the pool, if any.
  void Sort(Part part) const {
    std::vector<Part> pending;
    for (;;) {
      while (part.left < part.right) {
        if (part.Size() <= kRankShortMax) {
          SortShort(arrays_, part.left, part.right);
          break;
        }
        Part other = Step(part);
        // The smaller part goes first (or to another thread), the larger one
        // waits: at most log2 n parts wait here.
        if (part.Size() > other.Size()) std::swap(part, other);
        if (pool_ != nullptr && part.Size() >= kRankParallelMin) {
          Hand(std::move(part));
          part = std::move(other);
        } else if (other.Size() > 1) {
          pending.push_back(std::move(other));
        }
      }
      if (pending.empty()) return;
      part = std::move(pending.back());
      pending.pop_back();
    }
  }

  // Lets another thread sort `part`; an index stays with its thread.
  void Hand(Part part) const {
    if (part.index) {
      part.index = nullptr;
      part.badAllowed = 0;
    }
    pool_->Add([this, part] { Sort(part); });
  }

 private:
  Arrays arrays_;
  TaskPool* pool_;
};

}  // namespace

void ExactRankSort(std::span<std::uint32_t> ranks, std::span<std::uint32_t> order,
                   unsigned threads) {
  if (ranks.size() != order.size()) {
    throw std::invalid_argument("ExactRankSort: ranks and order differ in length");
  }
  if (ranks.size() > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("ExactRankSort: more than INT_MAX ranks");
  }
  const int count = static_cast<int>(ranks.size());
  if (count < 2) return;
  const Arrays arrays{ranks.data(), order.data()};
  const Sorter here(arrays, nullptr);
  Part part{0, count - 1, kRankBadPasses, nullptr};
  if (threads > 1) {
    // Passes that leave one large part run here, with no thread started
    // (nothing could share the work); the threads start at the first pass
    // that leaves two parts large enough to share.
    while (part.Size() >= kRankThreadsMin) {
      Part other = here.Step(part);
      if (part.Size() > other.Size()) std::swap(part, other);
      if (part.Size() >= kRankParallelMin) {
        TaskPool pool(threads);
        const Sorter shared(arrays, &pool);
        shared.Hand(std::move(part));
        shared.Hand(std::move(other));
        pool.Run();
        return;
      }
      here.Sort(std::move(part));
      part = std::move(other);
    }
  }
  here.Sort(std::move(part));
}

}  // namespace vesmarin::detail
