#include "fast_antiquicksort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "quicksort.h"

namespace vesmarin::testing {
namespace {

// The least and the greatest value over ranges of positions, with point
// updates; finds the first position from a given one whose value reaches a
// bound, or the last one up to a given one.
class MinMaxTree {
 public:
  explicit MinMaxTree(const std::vector<int>& values)
      : leaves_(std::bit_ceil(std::max<std::size_t>(values.size(), 1))),
        low_(2 * leaves_, INT32_MAX),
        high_(2 * leaves_, INT32_MIN) {
    for (std::size_t p = 0; p < values.size(); ++p)
      low_[leaves_ + p] = high_[leaves_ + p] = values[p];
    for (std::size_t x = leaves_ - 1; x > 0; --x) Join(x);
  }

  void Set(int position, int value) {
    std::size_t x = leaves_ + static_cast<std::size_t>(position);
    low_[x] = high_[x] = value;
    for (x /= 2; x > 0; x /= 2) Join(x);
  }

  // The first position >= from whose value is `bound` or more; -1 if none.
  int FirstAtLeast(int from, int bound) const {
    return First(1, 0, leaves_ - 1, Index(from), bound);
  }

  // The last position <= to whose value is `bound` or less; -1 if none.
  int LastAtMost(int to, int bound) const { return Last(1, 0, leaves_ - 1, Index(to), bound); }

 private:
  static std::size_t Index(int position) { return static_cast<std::size_t>(position); }

  void Join(std::size_t x) {
    low_[x] = std::min(low_[2 * x], low_[2 * x + 1]);
    high_[x] = std::max(high_[2 * x], high_[2 * x + 1]);
  }

  int First(std::size_t x, std::size_t l, std::size_t r, std::size_t from, int bound) const {
    if (r < from || high_[x] < bound) return -1;
    if (l == r) return static_cast<int>(l);
    const std::size_t mid = l + (r - l) / 2;
    const int left = First(2 * x, l, mid, from, bound);
    return left >= 0 ? left : First(2 * x + 1, mid + 1, r, from, bound);
  }

  int Last(std::size_t x, std::size_t l, std::size_t r, std::size_t to, int bound) const {
    if (l > to || low_[x] > bound) return -1;
    if (l == r) return static_cast<int>(l);
    const std::size_t mid = l + (r - l) / 2;
    const int right = Last(2 * x + 1, mid + 1, r, to, bound);
    return right >= 0 ? right : Last(2 * x, l, mid, to, bound);
  }

  std::size_t leaves_;
  std::vector<int> low_;
  std::vector<int> high_;
};

// The sort against the adversary, comparison by comparison where the
// adversary's answer changes something and a run at a time elsewhere.
class Replay {
 public:
  explicit Replay(int count)
      : gas_(count),
        value_(static_cast<std::size_t>(count), count),
        itemAt_(static_cast<std::size_t>(count)),
        positionOf_(static_cast<std::size_t>(count)),
        tree_(value_) {
    for (int p = 0; p < count; ++p) At(itemAt_, p) = At(positionOf_, p) = p;
  }

  Adversary Run() {
    const int count = gas_;
    if (count > 1) {
      std::vector<std::pair<int, int>> pending{{0, count - 1}};
      while (!pending.empty()) {  // the order of QuickSort's own stack
        const auto [l, r] = pending.back();
        pending.pop_back();
        const auto [i, j] = Pass(l, r);
        if (i < r) pending.emplace_back(i, r);
        if (l < j) pending.emplace_back(l, j);
      }
    }
    for (int& v : value_) {
      if (v == gas_) v = fixed_++;
    }
    return {value_, comparisons_};
  }

 private:
  static int& At(std::vector<int>& v, int k) { return v[static_cast<std::size_t>(k)]; }
  int ValueOf(int item) const { return value_[static_cast<std::size_t>(item)]; }
  bool Gas(int item) const { return ValueOf(item) == gas_; }

  void Fix(int item) {
    At(value_, item) = fixed_++;
    tree_.Set(At(positionOf_, item), ValueOf(item));
  }

  // The adversary's answer to comparing the items at positions i and p.
  int Compare(int i, int p) {
    ++comparisons_;
    const int x = At(itemAt_, i);
    const int y = At(itemAt_, p);
    if (Gas(x) && Gas(y)) Fix(x == candidate_ ? x : y);
    if (Gas(x)) {
      candidate_ = x;
    } else if (Gas(y)) {
      candidate_ = y;
    }
    return ValueOf(x) < ValueOf(y) ? -1 : ValueOf(x) > ValueOf(y) ? 1 : 0;
  }

  // while (compare(i, pivot) < 0) ++i;
  int ScanUp(int i, int pivot) {
    for (;;) {
      const int item = At(itemAt_, pivot);
      if (Gas(item)) {
        // Fixed items are below the gas pivot, and each comparison with one
        // makes the pivot the candidate; the first gas item is compared.
        const int stop = tree_.FirstAtLeast(i, gas_);
        if (stop > i) {
          comparisons_ += stop - i;
          candidate_ = item;
        }
        if (Compare(stop, pivot) >= 0) return stop;
        i = stop + 1;
      } else {
        // Only gas items and fixed ones at or above the pivot stop the scan,
        // and nothing is fixed on the way.
        const int stop = tree_.FirstAtLeast(i, ValueOf(item));
        comparisons_ += stop - i;
        Compare(stop, pivot);
        return stop;
      }
    }
  }

  // while (compare(j, pivot) > 0) --j;
  int ScanDown(int j, int pivot) {
    while (Gas(At(itemAt_, pivot))) {
      if (Compare(j, pivot) <= 0) return j;
      --j;
    }
    // The items passed over are gas items or fixed ones above the pivot; the
    // last gas item passed, the lowest, becomes the candidate.
    const int stop = tree_.LastAtMost(j, ValueOf(At(itemAt_, pivot)));
    comparisons_ += j - stop;
    const int gas = tree_.FirstAtLeast(stop + 1, gas_);
    if (gas >= 0 && gas <= j) candidate_ = At(itemAt_, gas);
    Compare(stop, pivot);
    return stop;
  }

  void Exchange(int i, int j) {
    std::swap(At(itemAt_, i), At(itemAt_, j));
    At(positionOf_, At(itemAt_, i)) = i;
    At(positionOf_, At(itemAt_, j)) = j;
    tree_.Set(i, ValueOf(At(itemAt_, i)));
    tree_.Set(j, ValueOf(At(itemAt_, j)));
  }

  // The quicksort's pass, with scans that jump to their stops.
  std::pair<int, int> Pass(int left, int right) {
    auto scanUp = [this](int i, int pivot) { return ScanUp(i, pivot); };
    auto scanDown = [this](int j, int pivot) { return ScanDown(j, pivot); };
    auto exchange = [this](int i, int j) { Exchange(i, j); };
    const detail::PartitionEnds ends =
        detail::PartitionPassWith(left, right, scanUp, scanDown, exchange);
    return {ends.i, ends.j};
  }

  const int gas_;                // above every fixed value
  std::vector<int> value_;       // by item
  std::vector<int> itemAt_;      // by position
  std::vector<int> positionOf_;  // by item
  MinMaxTree tree_;              // values by position
  int fixed_ = 0;
  int candidate_ = -1;
  std::int64_t comparisons_ = 0;
};

}  // namespace

Adversary FastAntiQuicksort(int count) {
  return Replay(count).Run();
}

}  // namespace vesmarin::testing
