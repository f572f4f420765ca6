// Each name's rank in either order, for the sort of lines by keys: the keys of
// the sorts of names (natural_keys.h, collation_keys.h), sorted in parallel,
// then numbered in one pass, equal keys sharing a number. Apart from
// name_sort.cpp, whose sorts of whole names stay as they are.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "collation_keys.h"
#include "name_compare_internals.h"
#include "natural_keys.h"
#include "parallel_key_sort.h"
#include "sort_threads.h"
#include "stop_check.h"
#include "vesmarin/collation.h"
#include "vesmarin/internal/crew.h"
#include "vesmarin/internal/large_pages.h"
#include "vesmarin/name_sort.h"

namespace vesmarin {
namespace {

using detail::kPosition;
using detail::ThreadsFor;

// Throws for a list longer than a position can name.
void CheckRankCount(std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Exception("More than 2147483647 names");
  }
}

// Sorts `keys` by `compare` and numbers them, by each key's position: each
// slice counts the groups that start in it, then numbers its keys from the
// count of the slices before. The positions in key order, and where each
// rank starts among them, go to `sorted`. Throws EStopped once `stop` says so.
template <class Key, class Compare>
std::vector<std::uint32_t> RanksOfKeys(std::span<Key> keys, const Compare& compare,
                                       unsigned threads, internal::WorkerPool& pool,
                                       RankOrder* sorted, const detail::StopCheck& stop) {
  detail::SortKeysUnlessStopped(keys, compare, threads, stop, &pool);
  const std::size_t n = keys.size();
  std::vector<std::uint8_t> starts(n);
  std::vector<std::uint32_t> before(threads, 0);
  internal::ForEachSlice(&pool, n, threads,
                         [&](unsigned slice, std::size_t begin, std::size_t end) {
                           std::uint32_t count = 0;
                           for (std::size_t k = begin; k < end; ++k) {
                             stop.At(k - begin);
                             starts[k] = k > 0 && compare(keys[k - 1], keys[k]) != 0;
                             count += starts[k];
                           }
                           before[slice] = count;
                         });
  stop();
  std::exclusive_scan(before.begin(), before.end(), before.begin(), 0u);
  std::vector<std::uint32_t> ranks(n);
  if (sorted != nullptr) sorted->positions.resize(n);
  internal::ForEachSlice(&pool, n, threads,
                         [&](unsigned slice, std::size_t begin, std::size_t end) {
                           std::uint32_t rank = before[slice];
                           for (std::size_t k = begin; k < end; ++k) {
                             rank += starts[k];
                             ranks[keys[k].index & kPosition] = rank;
                             if (sorted != nullptr)
                               sorted->positions[k] = keys[k].index & kPosition;
                           }
                         });
  if (sorted != nullptr) {
    starts[0] = 1;
    sorted->starts = std::move(starts);
  }
  return ranks;
}

// The ranks of fewer than two names, which are all 0.
std::vector<std::uint32_t> FewRanks(std::size_t n, RankOrder* sorted) {
  if (sorted != nullptr)
    *sorted = {std::vector<std::uint32_t>(n, 0), std::vector<std::uint8_t>(n, 1)};
  return std::vector<std::uint32_t>(n, 0);
}

}  // namespace

std::vector<std::uint32_t> NaturalRanks(std::span<const std::string_view> names,
                                        const NameSortSettings& settings, RankOrder* sorted) {
  const std::size_t n = names.size();
  CheckRankCount(n);
  if (n < 2) return FewRanks(n, sorted);
  const unsigned threads = ThreadsFor(n, settings.threads);
  const detail::StopCheck stop(settings.stop);
  stop();
  std::optional<internal::WorkerPool> own;
  internal::WorkerPool& pool = detail::PoolFor(settings.pool, threads, own);
  auto buffer = internal::MakeLargeArray<detail::NaturalKey>(n);
  const std::span<detail::NaturalKey> keys(buffer.get(), n);
  std::vector<char> overflows(threads, 0);
  internal::ForEachSlice(
      &pool, n, threads, [&](unsigned slice, std::size_t begin, std::size_t end) {
        bool found = false;
        for (std::size_t k = begin; k < end; ++k) {
          stop.At(k - begin);
          bool overflow = false;
          keys[k] = detail::MakeNaturalKey(names[k], static_cast<std::uint32_t>(k), 0, overflow);
          found = found || overflow;
        }
        overflows[slice] = found;
      });
  if (settings.numbers == NumberLimit::kAnyLength) {
    return RanksOfKeys(
        keys,
        [names](const detail::NaturalKey& a, const detail::NaturalKey& b) {
          return detail::CompareNaturalKeys<NumberLimit::kAnyLength>(a, b, names, 0);
        },
        threads, pool, sorted, stop);
  }
  if (std::find(overflows.begin(), overflows.end(), 1) != overflows.end()) {
    for (std::size_t k = 0; k < n; ++k) {
      if (detail::NumberOverflows(names[k])) {
        throw ENameConvertError(detail::ConvertError(names[k]), k);
      }
    }
  }
  return RanksOfKeys(
      keys,
      [names](const detail::NaturalKey& a, const detail::NaturalKey& b) {
        return detail::CompareNaturalKeys(a, b, names, 0);
      },
      threads, pool, sorted, stop);
}

std::vector<std::uint32_t> CollationRanks(std::span<const std::string_view> names,
                                          const Collation& collation,
                                          const NameSortSettings& settings, RankOrder* sorted) {
  const std::size_t n = names.size();
  CheckRankCount(n);
  if (n < 2) return FewRanks(n, sorted);
  const detail::StopCheck stop(settings.stop);
  stop();
  const unsigned threads = ThreadsFor(n, settings.threads);
  const unsigned keyThreads = ThreadsFor(n, settings.threads, detail::kCollationKeysPerThread);
  std::optional<internal::WorkerPool> own;
  internal::WorkerPool& pool = detail::PoolFor(settings.pool, std::max(threads, keyThreads), own);
  std::vector<detail::KeyArena> arenas;
  const auto buffer =
      detail::MakeAllCollationKeys(collation, names, keyThreads, arenas, stop, &pool);
  if (buffer) {
    return RanksOfKeys(std::span<detail::CollationKey>(buffer.get(), n),
                       detail::CompareCollationKeys, threads, pool, sorted, stop);
  }
  // A name without a key: the collation's own comparisons, a failed one
  // (-2) ranking the first name below the second; the flag looked at in
  // each comparison, as no pass of this sort can be left otherwise.
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    stop();
    return collation.Compare(names[a], names[b]) < 0;
  });
  std::vector<std::uint32_t> ranks(n);
  std::vector<std::uint8_t> starts(n, 1);
  std::uint32_t rank = 0;
  for (std::size_t k = 1; k < n; ++k) {
    stop.At(k);
    starts[k] = collation.Compare(names[order[k - 1]], names[order[k]]) != 0;
    rank += starts[k];
    ranks[order[k]] = rank;
  }
  if (sorted != nullptr) *sorted = {std::move(order), std::move(starts)};
  return ranks;
}

}  // namespace vesmarin
