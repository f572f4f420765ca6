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
#include <string>
#include <utility>

#include "byte_rules.h"
#include "collation_keys.h"
#include "custom_keys.h"
#include "exact_rank_sort.h"
#include "parallel_key_sort.h"
#include "quicksort.h"
#include "thread_share.h"
#include "vesmarin/collation.h"
#include "vesmarin/crew.h"

namespace vesmarin {
namespace {

using detail::kPosition;

using detail::ThreadsFor;

// A collation key costs about a microsecond: worth a thread of its own from
// this many names on.
constexpr std::size_t kCollationKeysPerThread = 1 << 10;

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

// Where in sorted `keys` a group of equal names starts (starts[k] is 1), and
// how many groups start in each slice (groups[slice]); true when a group
// holds two different texts.
template <class Key, class Compare>
bool MarkGroups(std::span<const Key> keys, std::span<const std::string_view> names,
                const Compare& compare, unsigned threads, std::vector<std::uint8_t>& starts,
                std::vector<std::uint32_t>& groups) {
  const std::size_t n = keys.size();
  starts.resize(n);
  groups.assign(threads, 0);
  std::atomic<bool> distinctTies{false};
  ForEachSlice(n, threads, [&](unsigned slice, std::size_t begin, std::size_t end) {
    std::uint32_t count = 0;
    bool ties = false;
    for (std::size_t k = begin; k < end; ++k) {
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
  return distinctTies;
}

// Each name's rank, by the name's input position: the number of its group
// among the groups MarkGroups found in sorted `keys`.
template <class Key>
std::vector<std::uint32_t> RanksOfGroups(std::span<const Key> keys,
                                         const std::vector<std::uint8_t>& starts,
                                         std::vector<std::uint32_t>& groups, unsigned threads) {
  std::vector<std::uint32_t> ranks(keys.size());
  std::exclusive_scan(groups.begin(), groups.end(), groups.begin(), 0u);
  ForEachSlice(keys.size(), threads, [&](unsigned slice, std::size_t begin, std::size_t end) {
    std::uint32_t rank = groups[slice];
    for (std::size_t k = begin; k < end; ++k) {
      rank += starts[k];
      ranks[keys[k].index & kPosition] = rank - 1;
    }
  });
  return ranks;
}

// Step 2 for `keys`, which `compare` ranks as the list's comparison ranks
// their names, and each name's rank.
template <class Key, class Compare>
std::vector<std::uint32_t> RanksOfKeys(std::span<Key> keys, std::span<const std::string_view> names,
                                       const Compare& compare, unsigned threads) {
  detail::SortKeysInParallel(keys, compare, threads);
  std::vector<std::uint8_t> starts;
  std::vector<std::uint32_t> groups;
  MarkGroups<Key>(keys, names, compare, threads, starts, groups);
  return RanksOfGroups<Key>(keys, starts, groups, threads);
}

// Steps 2 and 3 for `keys`, which `compare` ranks as the list's comparison
// ranks their names. Frees the keys before the quicksort's steps run.
template <class Key, class Compare>
std::vector<std::uint32_t> OrderOfKeys(std::unique_ptr<Key[]> buffer,
                                       std::span<const std::string_view> names,
                                       const Compare& compare, bool stable, unsigned threads) {
  const std::size_t n = names.size();
  const std::span<Key> keys(buffer.get(), n);
  std::vector<std::uint32_t> order(n);
  auto takeKeyOrder = [&] {
    ForEachSlice(n, threads, [&](unsigned, std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) order[k] = keys[k].index & kPosition;
    });
  };
  if (stable) {
    detail::SortKeysInParallel(
        keys,
        [&compare](const Key& a, const Key& b) {
          const int result = compare(a, b);
          if (result != 0) return result;
          const std::uint32_t first = a.index & kPosition, second = b.index & kPosition;
          return first < second ? -1 : first > second ? 1 : 0;
        },
        threads);
    takeKeyOrder();
    return order;
  }
  detail::SortKeysInParallel(keys, compare, threads);

  std::vector<std::uint8_t> starts;
  std::vector<std::uint32_t> groups;
  if (!MarkGroups<Key>(keys, names, compare, threads, starts, groups)) {
    takeKeyOrder();
    return order;
  }
  std::vector<std::uint32_t> ranks = RanksOfGroups<Key>(keys, starts, groups, threads);
  buffer.reset();
  std::vector<std::uint8_t>().swap(starts);
  std::iota(order.begin(), order.end(), 0u);
  detail::ExactRankSort(ranks, order, threads);
  return order;
}

// The list's first partition pass over the whole list, on positions, for a
// list holding a name whose number does not convert: throws that pass's error.
template <class Compare>
void RaiseFirstError(std::span<const detail::CustomKey> keys,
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

// Step 1 of the custom order: every name's key, the bytes every name starts
// with left out, and whether a number is above 2147483647.
struct CustomKeys {
  std::unique_ptr<detail::CustomKey[]> buffer;
  std::size_t skip;
  bool overflow;
};

CustomKeys MakeCustomKeys(std::span<const std::string_view> names, unsigned threads) {
  const std::size_t n = names.size();
  // The bytes every name starts with need not be compared.
  const std::string_view model = names.front();
  std::vector<std::size_t> shared(threads, detail::FindDigit(model, 0));
  ForEachSlice(n, threads, [&](unsigned slice, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end && shared[slice] > 0; ++k) {
      shared[slice] = detail::SharedPrefix(names[k], model, shared[slice]);
    }
  });
  const std::size_t skip = *std::min_element(shared.begin(), shared.end());

  auto buffer = std::make_unique_for_overwrite<detail::CustomKey[]>(n);
  std::atomic<bool> overflow{false};
  ForEachSlice(n, threads, [&](unsigned, std::size_t begin, std::size_t end) {
    bool found = false;
    for (std::size_t k = begin; k < end; ++k) {
      bool overflows = false;
      buffer[k] = detail::MakeCustomKey(names[k], static_cast<std::uint32_t>(k), skip, overflows);
      found = found || overflows;
    }
    if (found) overflow = true;
  });
  return {std::move(buffer), skip, overflow};
}

// Step 1 of the default order: every name's key, in `arenas`; none when a
// name has no key.
std::unique_ptr<detail::CollationKey[]> MakeAllCollationKeys(
    std::span<const std::string_view> names, const Collation& collation, unsigned asked,
    std::vector<detail::KeyArena>& arenas) {
  const std::size_t n = names.size();
  auto buffer = std::make_unique_for_overwrite<detail::CollationKey[]>(n);
  const unsigned keyThreads = ThreadsFor(n, asked, kCollationKeysPerThread);
  arenas = std::vector<detail::KeyArena>(keyThreads);
  std::vector<char> made(keyThreads, 0);
  ForEachSlice(n, keyThreads, [&](unsigned slice, std::size_t begin, std::size_t end) {
    const std::unique_ptr<Collation> own = collation.Clone();
    made[slice] =
        detail::MakeCollationKeys(*own, names, begin, end, arenas[slice], {buffer.get(), n});
  });
  if (!std::all_of(made.begin(), made.end(), [](char ok) { return ok != 0; })) buffer.reset();
  return buffer;
}

}  // namespace

std::vector<std::uint32_t> CustomSortOrder(std::span<const std::string_view> names,
                                           const NameSortSettings& settings) {
  const std::size_t n = names.size();
  if (n < 2) return InputOrder(n);
  CheckCount(n);
  const unsigned threads = ThreadsFor(n, settings.threads);
  auto [buffer, skip, overflow] = MakeCustomKeys(names, threads);
  if (settings.numbers == NumberLimit::kAnyLength) {
    // A number above 2147483647 keys by its name, which compares it exactly.
    auto compare = [names, skip](const detail::CustomKey& a, const detail::CustomKey& b) {
      return detail::CompareCustomKeys<NumberLimit::kAnyLength>(a, b, names, skip);
    };
    return OrderOfKeys(std::move(buffer), names, compare, settings.stable, threads);
  }
  auto compare = [names, skip](const detail::CustomKey& a, const detail::CustomKey& b) {
    return detail::CompareCustomKeys(a, b, names, skip);
  };
  if (overflow) RaiseFirstError({buffer.get(), n}, names, compare);
  return OrderOfKeys(std::move(buffer), names, compare, settings.stable, threads);
}

std::vector<std::uint32_t> DefaultSortOrder(std::span<const std::string_view> names,
                                            const Collation& collation,
                                            const NameSortSettings& settings) {
  const std::size_t n = names.size();
  if (n < 2) return InputOrder(n);
  CheckCount(n);
  const unsigned threads = ThreadsFor(n, settings.threads);
  {
    std::vector<detail::KeyArena> arenas;
    auto buffer = MakeAllCollationKeys(names, collation, settings.threads, arenas);
    if (buffer) {
      return OrderOfKeys(std::move(buffer), names, detail::CompareCollationKeys, settings.stable,
                         threads);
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

std::vector<std::uint32_t> CustomRanks(std::span<const std::string_view> names,
                                       const NameSortSettings& settings) {
  const std::size_t n = names.size();
  CheckCount(n);
  if (n < 2) return std::vector<std::uint32_t>(n, 0);
  const unsigned threads = ThreadsFor(n, settings.threads);
  auto [buffer, skip, overflow] = MakeCustomKeys(names, threads);
  const std::span<detail::CustomKey> keys(buffer.get(), n);
  if (settings.numbers == NumberLimit::kAnyLength) {
    auto compare = [names, skip](const detail::CustomKey& a, const detail::CustomKey& b) {
      return detail::CompareCustomKeys<NumberLimit::kAnyLength>(a, b, names, skip);
    };
    return RanksOfKeys(keys, names, compare, threads);
  }
  if (overflow) {
    for (std::size_t k = 0; k < n; ++k) {
      if ((keys[k].index & detail::kByName) != 0 && detail::NumberOverflows(names[k])) {
        throw ENameConvertError(detail::ConvertError(names[k]), k);
      }
    }
  }
  auto compare = [names, skip](const detail::CustomKey& a, const detail::CustomKey& b) {
    return detail::CompareCustomKeys(a, b, names, skip);
  };
  return RanksOfKeys(keys, names, compare, threads);
}

std::vector<std::uint32_t> DefaultRanks(std::span<const std::string_view> names,
                                        const Collation& collation,
                                        const NameSortSettings& settings) {
  const std::size_t n = names.size();
  CheckCount(n);
  if (n < 2) return std::vector<std::uint32_t>(n, 0);
  std::vector<detail::KeyArena> arenas;
  if (auto buffer = MakeAllCollationKeys(names, collation, settings.threads, arenas)) {
    return RanksOfKeys(std::span<detail::CollationKey>(buffer.get(), n), names,
                       detail::CompareCollationKeys, ThreadsFor(n, settings.threads));
  }
  // A name without a key: the collation's own comparisons, a failed one
  // (-2) ranking the first name below the second.
  std::vector<std::uint32_t> order = InputOrder(n);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return collation.Compare(names[a], names[b]) < 0;
  });
  std::vector<std::uint32_t> ranks(n);
  std::uint32_t rank = 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (collation.Compare(names[order[k - 1]], names[order[k]]) != 0) ++rank;
    ranks[order[k]] = rank;
  }
  return ranks;
}

}  // namespace vesmarin
