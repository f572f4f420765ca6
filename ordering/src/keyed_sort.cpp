// Lines by keys, in four steps:
//  1. each key's text in every line gets its rank among that key's texts, by
//     the fast sorts of whole names (CustomRanks, DefaultRanks); a reversed
//     key's ranks are turned round;
//  2. the lines are put in order of their ranks, key by key, by stable
//     counting sorts from the last key to the first: lines of equal keys stay
//     in input order;
//  3. without stable, lines whose keys are all equal are ranked again by the
//     whole line, the last resort;
//  4. lines equal there too, of different bytes, take the order the list's
//     quicksort gives them on their ranks, as equal names do.
// The ranks stand in for the texts, so every later comparison is one of
// integers.
#include "vesmarin/keyed_sort.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <numeric>
#include <utility>

#include "exact_rank_sort.h"
#include "name_compare_internals.h"
#include "sort_threads.h"
#include "vesmarin/collation.h"
#include "vesmarin/crew.h"

namespace vesmarin {
namespace {

using detail::ThreadsFor;

// `order` put in order of ranks[line], lines of equal ranks keeping their
// places relative to each other; ranks lie below `count`.
void StableSortByRank(std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& ranks,
                      std::uint32_t count) {
  std::vector<std::uint32_t> next(static_cast<std::size_t>(count) + 1, 0);
  for (const std::uint32_t line : order) ++next[ranks[line] + 1];
  std::inclusive_scan(next.begin(), next.end(), next.begin());
  std::vector<std::uint32_t> sorted(order.size());
  for (const std::uint32_t line : order) sorted[next[ranks[line]]++] = line;
  order.swap(sorted);
}

}  // namespace

KeyedOrder::KeyedOrder(std::vector<LineKey> keys, FieldSplit split, const Collation* collation,
                       NumberLimit numbers)
    : keys_(std::move(keys)), split_(split), collation_(collation), numbers_(numbers) {}

int KeyedOrder::CompareTexts(std::string_view first, std::string_view second,
                             NumberLimit numbers) const {
  return collation_ != nullptr ? collation_->Compare(first, second)
                               : CompareNames(first, second, numbers);
}

int KeyedOrder::CompareKeys(std::string_view first, std::string_view second) const {
  for (const LineKey& key : keys_) {
    const int order =
        CompareTexts(KeyText(first, key, split_), KeyText(second, key, split_), numbers_);
    if (order != 0) return key.reverse ? -order : order;
  }
  return 0;
}

int KeyedOrder::CompareLines(std::string_view first, std::string_view second) const {
  const int order = CompareKeys(first, second);
  return order != 0 ? order : CompareTexts(first, second, NumberLimit::kAnyLength);
}

bool KeyedOrder::FirstRaises(std::string_view first, std::string_view second) const {
  if (collation_ != nullptr || numbers_ == NumberLimit::kAnyLength) return false;
  for (const LineKey& key : keys_) {
    if (detail::NumberOverflows(KeyText(first, key, split_))) return true;
    if (detail::NumberOverflows(KeyText(second, key, split_))) return false;
  }
  return false;
}

std::vector<std::uint32_t> KeyedOrder::Ranks(std::span<const std::string_view> texts,
                                             const NameSortSettings& settings) const {
  return collation_ != nullptr ? DefaultRanks(texts, *collation_, settings)
                               : CustomRanks(texts, settings);
}

std::vector<std::uint32_t> KeyedOrder::SortOrder(std::span<const std::string_view> lines,
                                                 const NameSortSettings& settings) const {
  const std::size_t n = lines.size();
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Exception("More than 2147483647 names");
  }
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  if (n < 2) return order;
  const unsigned threads = ThreadsFor(n, settings.threads);

  // The first line, in input order, whose key holds a number that does not
  // fit is the error, whichever key it is.
  if (collation_ == nullptr && numbers_ == NumberLimit::kInt32) {
    std::atomic<std::size_t> first{n};
    ForEachSlice(n, threads, [&](unsigned, std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end && k < first; ++k) {
        for (const LineKey& key : keys_) {
          if (detail::NumberOverflows(KeyText(lines[k], key, split_))) {
            std::size_t seen = first;
            while (k < seen && !first.compare_exchange_weak(seen, k)) {
            }
            return;
          }
        }
      }
    });
    if (first < n) {
      for (const LineKey& key : keys_) {
        const std::string_view text = KeyText(lines[first], key, split_);
        if (detail::NumberOverflows(text)) {
          throw ENameConvertError(detail::ConvertError(text), first);
        }
      }
    }
  }

  // Steps 1 and 2, from the last key to the first.
  NameSortSettings rankSettings = settings;
  rankSettings.numbers = NumberLimit::kAnyLength;  // none is too large now
  std::vector<std::vector<std::uint32_t>> keyRanks(keys_.size());
  {
    std::vector<std::string_view> texts(n);
    for (std::size_t which = keys_.size(); which-- > 0;) {
      const LineKey& key = keys_[which];
      ForEachSlice(n, threads, [&](unsigned, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) texts[k] = KeyText(lines[k], key, split_);
      });
      std::vector<std::uint32_t>& ranks = keyRanks[which];
      ranks = Ranks(texts, rankSettings);
      const std::uint32_t top = *std::max_element(ranks.begin(), ranks.end());
      if (key.reverse) {
        for (std::uint32_t& rank : ranks) rank = top - rank;
      }
      StableSortByRank(order, ranks, top + 1);
    }
  }
  auto sameKeys = [&](std::uint32_t a, std::uint32_t b) {
    return std::all_of(
        keyRanks.begin(), keyRanks.end(),
        [&](const std::vector<std::uint32_t>& ranks) { return ranks[a] == ranks[b]; });
  };
  if (settings.stable) return order;

  // Step 3: the lines in groups of equal keys, ranked by the whole line.
  std::vector<std::string_view> tied;
  std::vector<std::uint32_t> tiedAt(n, 0);  // a tied line's place in `tied`
  for (std::size_t k = 0; k < n; ++k) {
    const bool withBefore = k > 0 && sameKeys(order[k - 1], order[k]);
    const bool withAfter = k + 1 < n && sameKeys(order[k], order[k + 1]);
    if (withBefore || withAfter) {
      tiedAt[order[k]] = static_cast<std::uint32_t>(tied.size());
      tied.push_back(lines[order[k]]);
    }
  }
  if (tied.empty()) return order;
  const std::vector<std::uint32_t> lineRanks = Ranks(tied, rankSettings);
  tied = {};
  for (std::size_t begin = 0; begin < n;) {
    std::size_t end = begin + 1;
    while (end < n && sameKeys(order[begin], order[end])) ++end;
    if (end - begin > 1) {
      std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(begin),
                       order.begin() + static_cast<std::ptrdiff_t>(end),
                       [&](std::uint32_t a, std::uint32_t b) {
                         return lineRanks[tiedAt[a]] < lineRanks[tiedAt[b]];
                       });
    }
    begin = end;
  }

  // Step 4: every line's rank in this order, by its input position.
  std::vector<std::uint32_t> ranks(n);
  bool distinctTies = false;
  std::uint32_t rank = 0;
  for (std::size_t k = 1; k < n; ++k) {
    const std::uint32_t a = order[k - 1], b = order[k];
    const bool equal = sameKeys(a, b) && lineRanks[tiedAt[a]] == lineRanks[tiedAt[b]];
    if (!equal) {
      ++rank;
    } else if (lines[a] != lines[b]) {
      distinctTies = true;
    }
    ranks[b] = rank;
  }
  ranks[order[0]] = 0;
  if (!distinctTies) return order;
  keyRanks = {};
  std::iota(order.begin(), order.end(), 0u);
  detail::ExactRankSort(ranks, order, threads);
  return order;
}

}  // namespace vesmarin
