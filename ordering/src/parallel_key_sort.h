// A parallel sort of keys by a three-way comparison, O(n log n) on every
// input: three-way quicksort, whose parts go to other threads, down to parts
// that std::sort finishes. Ranges that keep splitting badly go to std::sort
// early, so a bad pivot costs no more than a depth limit.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <span>
#include <utility>

#include "vesmarin/detail/task_pool.h"

namespace vesmarin::detail {

template <class Key, class Compare>
class ParallelKeySort {
 public:
  ParallelKeySort(const Compare& compare, unsigned threads) : compare_(compare), pool_(threads) {}

  void Sort(std::span<Key> keys) {
    const std::size_t n = keys.size();
    leaf_ = std::max<std::size_t>(kSmallestShared, n / (pool_.Threads() * 8));
    if (pool_.Threads() <= 1 || n <= leaf_) {
      SortHere(keys.data(), keys.data() + n);
      return;
    }
    const int depth = 2 * static_cast<int>(std::bit_width(n));
    pool_.Add([this, keys, depth] { Split(keys.data(), keys.data() + keys.size(), depth); });
    pool_.Run();
  }

 private:
  static constexpr std::size_t kSmallestShared = 1 << 13;

  void SortHere(Key* first, Key* last) const {
    std::sort(first, last, [this](const Key& a, const Key& b) { return compare_(a, b) < 0; });
  }

  // Cuts [first, last) into the keys below, equal to and above a pivot,
  // hands the lower part to the pool and goes on with the upper part.
  void Split(Key* first, Key* last, int depth) {
    while (static_cast<std::size_t>(last - first) > leaf_) {
      if (depth-- == 0) break;
      const Key pivot = MedianOfThree(first, first + (last - first) / 2, last - 1);
      Key* below = first;
      Key* next = first;
      Key* above = last;
      while (next < above) {
        const int order = compare_(*next, pivot);
        if (order < 0) {
          std::swap(*below++, *next++);
        } else if (order > 0) {
          std::swap(*next, *--above);
        } else {
          ++next;
        }
      }
      if (below - first > 1) pool_.Add([this, first, below, depth] { Split(first, below, depth); });
      first = above;
    }
    SortHere(first, last);
  }

  Key MedianOfThree(const Key* a, const Key* b, const Key* c) const {
    if (compare_(*a, *b) < 0) {
      if (compare_(*b, *c) < 0) return *b;
      return compare_(*a, *c) < 0 ? *c : *a;
    }
    if (compare_(*a, *c) < 0) return *a;
    return compare_(*b, *c) < 0 ? *c : *b;
  }

  const Compare& compare_;
  TaskPool pool_;
  std::size_t leaf_ = 0;
};

// Sorts `keys` so that compare(a, b) <= 0 for every key a before a key b.
template <class Key, class Compare>
void SortKeysInParallel(std::span<Key> keys, const Compare& compare, unsigned threads) {
  ParallelKeySort<Key, Compare>(compare, threads).Sort(keys);
}

}  // namespace vesmarin::detail
