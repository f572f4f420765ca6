// A parallel sort of keys by a three-way comparison, O(n log n) on every
// input. Where IPS4o is built in, its in-place samplesort; else, and where
// IPS4o cannot get its buffers, three-way quicksort, whose parts go to other
// threads, down to parts that std::sort finishes. Ranges that keep
// splitting badly go to std::sort early, so a bad pivot costs no more than
// a depth limit.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "stop_check.h"
#include "task_pool.h"

#if VESMARIN_HAVE_IPS4O
#include <new>
#include <optional>

#include <ips4o.hpp>
#include "in_place_sort_threads.h"
#endif

namespace vesmarin::detail {

template <class Key, class Compare>
class ParallelKeySort {
 public:
  // `stop` is looked at before each partition pass and each part sorted
  // whole. The parts are sorted on `workers` (null: threads of the sort's
  // own).
  ParallelKeySort(const Compare& compare, unsigned threads, StopCheck stop = StopCheck(),
                  internal::WorkerPool* workers = nullptr)
      : compare_(compare), pool_(threads, workers), stop_(stop) {}

  void Sort(std::span<Key> keys) {
    const std::size_t n = keys.size();
    leaf_ = std::max<std::size_t>(kSmallestShared, n / (pool_.Threads() * 8));
    // With a flag, no part is sorted whole for more than a few milliseconds
    // between two looks at it, on one thread too.
    if (stop_.Active()) leaf_ = std::min(leaf_, kStoppableLeaf);
    if ((pool_.Threads() <= 1 && !stop_.Active()) || n <= leaf_) {
      SortHere(keys.data(), keys.data() + n);
      return;
    }
    const int depth = 2 * static_cast<int>(std::bit_width(n));
    pool_.Add([this, keys, depth] { Split(keys.data(), keys.data() + keys.size(), depth); });
    pool_.Run();
  }

 private:
  static constexpr std::size_t kSmallestShared = 1 << 13;
  // The largest part sorted whole where there is a stop flag.
  static constexpr std::size_t kStoppableLeaf = 1 << 16;

  void SortHere(Key* first, Key* last) const {
    std::sort(first, last, [this](const Key& a, const Key& b) { return compare_(a, b) < 0; });
  }

  // Cuts [first, last) into the keys below, equal to and above a pivot,
  // hands the lower part to the pool and goes on with the upper part.
  void Split(Key* first, Key* last, int depth) {
    while (static_cast<std::size_t>(last - first) > leaf_) {
      stop_();
      if (depth-- == 0) break;
      const Key pivot = Pivot(first, last);
      Key* below = first;
      Key* next = first;
      Key* above = last;
      for (std::size_t step = 0; next < above; ++step) {
        // A pass over many keys takes long: the flag is looked at within it.
        stop_.At(step);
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
    stop_();
    SortHere(first, last);
  }

  // The median of three keys at positions drawn from the range's bounds: a
  // partition leaves its upper part in an order of its own (the three-way
  // exchanges rotate it), on which fixed positions would pick bad pivots
  // again and again. The positions come from splitmix64 (Steele, Lea &
  // Flood, "Fast Splittable Pseudorandom Number Generators", OOPSLA 2014).
  Key Pivot(const Key* first, const Key* last) const {
    const auto size = static_cast<std::uint64_t>(last - first);
    std::uint64_t state = reinterpret_cast<std::uintptr_t>(first) * 0x9E3779B97F4A7C15u ^ size;
    auto draw = [&state, size] {
      state += 0x9E3779B97F4A7C15u;
      std::uint64_t z = state;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      return static_cast<std::ptrdiff_t>((z ^ (z >> 31)) % size);
    };
    return MedianOfThree(first + draw(), first + draw(), first + draw());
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
  StopCheck stop_;
  std::size_t leaf_ = 0;
};

// Sorts `keys` so that compare(a, b) <= 0 for every key a before a key b, on
// up to `threads` of `workers`' threads (null: threads of the sort's own).
template <class Key, class Compare>
void SortKeysInParallel(std::span<Key> keys, const Compare& compare, unsigned threads,
                        internal::WorkerPool* workers = nullptr) {
#if VESMARIN_HAVE_IPS4O
  // IPS4o takes its buffers, on each of its threads, before it moves a key:
  // when one cannot be had, the keys stand as they were.
  const auto less = [&compare](const Key& a, const Key& b) { return compare(a, b) < 0; };
  try {
    if (threads <= 1) {
      ips4o::sort(keys.begin(), keys.end(), less);
    } else {
      std::optional<internal::WorkerPool> own;
      if (workers == nullptr) workers = &own.emplace(threads);
      InPlaceSortThreads crew(*workers, threads);
      ips4o::parallel::sort(keys.begin(), keys.end(), less, crew);
    }
    return;
  } catch (const std::bad_alloc&) {
  }
#endif
  ParallelKeySort<Key, Compare>(compare, threads, StopCheck(), workers).Sort(keys);
}

// SortKeysInParallel that throws EStopped soon after `stop` says so: by the
// three-way quicksort, whose passes can be left between any two, where
// IPS4o's threads wait for one another between its phases.
template <class Key, class Compare>
void SortKeysStoppably(std::span<Key> keys, const Compare& compare, unsigned threads,
                       const StopCheck& stop, internal::WorkerPool* workers = nullptr) {
  ParallelKeySort<Key, Compare>(compare, threads, stop, workers).Sort(keys);
}

// The key sort of a caller that may have a stop flag: the flag looked at
// before and after, and within by SortKeysStoppably where there is one;
// without one, SortKeysInParallel (IPS4o where it is built in). On up to
// `threads` of `workers`' threads (null: threads of the sort's own).
template <class Key, class Compare>
void SortKeysUnlessStopped(std::span<Key> keys, const Compare& compare, unsigned threads,
                           const StopCheck& stop, internal::WorkerPool* workers = nullptr) {
  stop();
  if (stop.Active()) {
    SortKeysStoppably(keys, compare, threads, stop, workers);
  } else {
    SortKeysInParallel(keys, compare, threads, workers);
  }
  stop();
}

}  // namespace vesmarin::detail
