// Both orders of a list of names as views, in three steps:
//  1. every name gets a key, on every thread; a key compares as the list's
//     comparison compares the two names;
//  2. the keys are sorted by a parallel O(n log n) sort;
//  3. where names of different bytes compare equal, the list's quicksort
//     decides their order: its steps run again on each name's rank among the
//     sorted keys, so that a comparison is one integer comparison. Where every
//     group of equal names holds one text only, any correct sort gives the
//     same bytes, and step 2's order stands.
// A name whose number does not convert fails in the quicksort's first pass,
// which compares every name with the pivot; that pass alone is replayed to
// raise the error the list's sort raises. Numbers of any length never fail.
#include "vesmarin/name_sort.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "byte_rules.h"
#include "collation_keys.h"
#include "exact_rank_sort.h"
#include "natural_keys.h"
#include "parallel_key_sort.h"
#include "quicksort.h"
#include "sort_threads.h"
#include "stop_check.h"
#include "vesmarin/collation.h"
#include "vesmarin/internal/crew.h"
#include "vesmarin/internal/large_pages.h"

namespace vesmarin {
namespace {

using detail::kCollationKeysPerThread;
using detail::kPosition;
using detail::ThreadsFor;

// How far ahead of a pass over sorted keys their names are asked for.
constexpr std::size_t kViewsAhead = 16;
constexpr std::size_t kBytesAhead = 8;

// A list holds at most 2147483647 names.
void CheckCount(std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Exception("More than 2147483647 names");
  }
}

// The positions 0 to count - 1, as the names stand.
std::vector<std::uint32_t> InputOrder(std::size_t count) {
  CheckCount(count);
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  return order;
}

// Steps 2 and 3 for `keys`, which `compare` ranks as the list's comparison
// ranks their names. Frees the keys before the quicksort's steps run.
template <class Key, class Compare>
std::vector<std::uint32_t> OrderOfKeys(std::unique_ptr<Key[]> buffer,
                                       std::span<const std::string_view> names,
                                       const Compare& compare, bool stable, unsigned threads,
                                       const detail::StopCheck& stop, internal::WorkerPool& pool) {
  const std::size_t n = names.size();
  const std::span<Key> keys(buffer.get(), n);
  std::vector<std::uint32_t> order(n);
  auto takeKeyOrder = [&] {
    internal::ForEachSlice(&pool, n, threads, [&](unsigned, std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) order[k] = keys[k].index & kPosition;
    });
  };
  if (stable) {
    auto byPosition = [&compare](const Key& a, const Key& b) {
      const int result = compare(a, b);
      if (result != 0) return result;
      const std::uint32_t first = a.index & kPosition, second = b.index & kPosition;
      return first < second ? -1 : first > second ? 1 : 0;
    };
    detail::SortKeysUnlessStopped(keys, byPosition, threads, stop, &pool);
    takeKeyOrder();
    return order;
  }
  detail::SortKeysUnlessStopped(keys, compare, threads, stop, &pool);

  // Where equal names start a group, and whether a group holds two texts.
  std::vector<std::uint8_t> starts(n);
  std::vector<std::uint32_t> groups(threads, 0);
  std::atomic<bool> distinctTies{false};
  internal::ForEachSlice(
      &pool, n, threads, [&](unsigned slice, std::size_t begin, std::size_t end) {
        std::uint32_t count = 0;
        bool ties = false;
        for (std::size_t k = begin; k < end; ++k) {
          stop.At(k - begin);
          // The names lie anywhere in the input: their views, then their bytes,
          // are asked for a little ahead, so that the reads overlap.
          if (k + kViewsAhead < end) {
            __builtin_prefetch(&names[keys[k + kViewsAhead].index & kPosition]);
          }
          if (k + kBytesAhead < end) {
            __builtin_prefetch(names[keys[k + kBytesAhead].index & kPosition].data());
          }
          const bool start = k == 0 || compare(keys[k - 1], keys[k]) != 0;
          if (!start && names[keys[k - 1].index & kPosition] != names[keys[k].index & kPosition]) {
            ties = true;
          }
          starts[k] = start;
          count += start;
        }
        groups[slice] = count;
        if (ties) distinctTies = true;
      });
  if (!distinctTies) {
    takeKeyOrder();
    return order;
  }

  // Each name's rank: its group's number, by the name's input position.
  std::vector<std::uint32_t> ranks(n);
  std::exclusive_scan(groups.begin(), groups.end(), groups.begin(), 0u);
  internal::ForEachSlice(&pool, n, threads,
                         [&](unsigned slice, std::size_t begin, std::size_t end) {
                           std::uint32_t rank = groups[slice];
                           for (std::size_t k = begin; k < end; ++k) {
                             rank += starts[k];
                             ranks[keys[k].index & kPosition] = rank - 1;
                           }
                         });
  buffer.reset();
  std::vector<std::uint8_t>().swap(starts);
  std::iota(order.begin(), order.end(), 0u);
  stop();
  detail::ExactRankSort(ranks, order, threads, stop, &pool);
  return order;
}

// The list's first partition pass over the whole list, on positions, for a
// list holding a name whose number does not convert: throws that pass's error.
template <class Compare>
void RaiseFirstError(std::span<const detail::NaturalKey> keys,
                     std::span<const std::string_view> names, const Compare& compare) {
  std::vector<std::uint32_t> at = InputOrder(keys.size());
  auto check = [&](std::uint32_t name) {
    if ((keys[name].index & detail::kByName) != 0 && detail::NumberOverflows(names[name])) {
      throw ENameConvertError(detail::ConvertError(names[name]), name);
    }
  };
  auto comparePositions = [&](int i, int pivot) {
    const std::uint32_t first = at[static_cast<std::size_t>(i)];
    const std::uint32_t second = at[static_cast<std::size_t>(pivot)];
    check(first);  // the first name is checked before the second
    check(second);
    return compare(keys[first], keys[second]);
  };
  auto exchange = [&](int i, int j) {
    std::swap(at[static_cast<std::size_t>(i)], at[static_cast<std::size_t>(j)]);
  };
  detail::PartitionPass(0, static_cast<int>(keys.size()) - 1, comparePositions, exchange);
}

}  // namespace

std::vector<std::uint32_t> NaturalSortOrder(std::span<const std::string_view> names,
                                            const NameSortSettings& settings) {
  const std::size_t n = names.size();
  if (n < 2) return InputOrder(n);
  CheckCount(n);
  const unsigned threads = ThreadsFor(n, settings.threads);
  std::optional<internal::WorkerPool> own;
  internal::WorkerPool& pool = detail::PoolFor(settings.pool, threads, own);
  const detail::StopCheck stop(settings.stop);
  stop();

  // The bytes every name starts with need not be compared.
  const std::string_view model = names.front();
  std::vector<std::size_t> shared(threads, detail::FindDigit(model, 0));
  internal::ForEachSlice(&pool, n, threads,
                         [&](unsigned slice, std::size_t begin, std::size_t end) {
                           for (std::size_t k = begin; k < end && shared[slice] > 0; ++k) {
                             shared[slice] = detail::SharedPrefix(names[k], model, shared[slice]);
                           }
                         });
  const std::size_t skip = *std::min_element(shared.begin(), shared.end());

  auto buffer = internal::MakeLargeArray<detail::NaturalKey>(n);
  std::atomic<bool> overflow{false};
  internal::ForEachSlice(&pool, n, threads, [&](unsigned, std::size_t begin, std::size_t end) {
    bool found = false;
    for (std::size_t k = begin; k < end; ++k) {
      stop.At(k - begin);
      bool overflows = false;
      buffer[k] = detail::MakeNaturalKey(names[k], static_cast<std::uint32_t>(k), skip, overflows);
      found = found || overflows;
    }
    if (found) overflow = true;
  });
  if (settings.numbers == NumberLimit::kAnyLength) {
    // A number above 2147483647 keys by its name, which compares it exactly.
    auto compare = [names, skip](const detail::NaturalKey& a, const detail::NaturalKey& b) {
      return detail::CompareNaturalKeys<NumberLimit::kAnyLength>(a, b, names, skip);
    };
    return OrderOfKeys(std::move(buffer), names, compare, settings.stable, threads, stop, pool);
  }
  auto compare = [names, skip](const detail::NaturalKey& a, const detail::NaturalKey& b) {
    return detail::CompareNaturalKeys(a, b, names, skip);
  };
  if (overflow) RaiseFirstError({buffer.get(), n}, names, compare);
  return OrderOfKeys(std::move(buffer), names, compare, settings.stable, threads, stop, pool);
}

std::vector<std::uint32_t> QuickSortOrderOfRanks(std::span<std::uint32_t> ranks, unsigned threads,
                                                 internal::WorkerPool* pool) {
  std::vector<std::uint32_t> order = InputOrder(ranks.size());
  if (ranks.size() < 2) return order;
  detail::ExactRankSort(ranks, order, ThreadsFor(ranks.size(), threads), detail::StopCheck(), pool);
  return order;
}

std::vector<std::uint32_t> CollationSortOrder(std::span<const std::string_view> names,
                                              const Collation& collation,
                                              const NameSortSettings& settings) {
  const std::size_t n = names.size();
  if (n < 2) return InputOrder(n);
  CheckCount(n);
  const unsigned threads = ThreadsFor(n, settings.threads);
  const unsigned keyThreads = ThreadsFor(n, settings.threads, kCollationKeysPerThread);
  std::optional<internal::WorkerPool> own;
  internal::WorkerPool& pool = detail::PoolFor(settings.pool, std::max(threads, keyThreads), own);
  const detail::StopCheck stop(settings.stop);
  {
    std::vector<detail::KeyArena> arenas;
    auto buffer = detail::MakeAllCollationKeys(collation, names, keyThreads, arenas, stop, &pool);
    if (buffer) {
      return OrderOfKeys(std::move(buffer), names, detail::CompareCollationKeys, settings.stable,
                         threads, stop, pool);
    }
  }
  // A name without a key: the collation's own comparisons, failures included,
  // in the list's steps.
  std::vector<std::uint32_t> order = InputOrder(n);
  auto compare = [&](std::uint32_t a, std::uint32_t b) {
    return collation.Compare(names[a], names[b]);
  };
  if (settings.stable) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    return order;
  }
  detail::QuickSort(
      0, static_cast<int>(n) - 1,
      [&](int i, int pivot) {
        // A comparison that fails for the pivot lets the scan run off the
        // names, where the list's sort raises its index error.
        if (i < 0 || static_cast<std::size_t>(i) >= n) {
          throw EStringListError("List index out of bounds (" + std::to_string(i) + ")");
        }
        return compare(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(pivot)]);
      },
      [&](int i, int j) {
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
      });
  return order;
}

}  // namespace vesmarin
