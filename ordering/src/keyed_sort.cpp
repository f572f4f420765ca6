// Lines by keys, in four steps:
//  1. each key's text in every line gets its rank among that key's texts, by
//     the keys and key sort of whole names (NaturalRanks, CollationRanks); a
//     reversed key's ranks are turned round;
//  2. the lines are put in order of their ranks, key by key, by stable
//     counting sorts from the last key to the first, so that lines of equal
//     keys stay in input order; with one key and no stable order, the key
//     sort's own order serves;
//  3. without stable, each group of lines whose keys are all equal is sorted
//     by the whole line, the last resort: small groups by insertion, larger
//     ones by packed keys of the whole lines (natural order) or their ranks
//     (collation), each group on the thread whose slice it starts in, the
//     largest on every thread;
//  4. lines equal there too, of different bytes, take the order the list's
//     quicksort gives them on their ranks, as equal names do.
#include "vesmarin/keyed_sort.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "exact_rank_sort.h"
#include "name_compare_internals.h"
#include "natural_keys.h"
#include "number_ranks.h"
#include "parallel_key_sort.h"
#include "sort_threads.h"
#include "stop_check.h"
#include "vesmarin/collation.h"
#include "vesmarin/internal/crew.h"
#include "vesmarin/internal/large_pages.h"
#include "vesmarin/sort_key.h"

namespace vesmarin {
namespace {

using detail::StopCheck;
using detail::ThreadsFor;

// A group of lines with equal keys is sorted by insertion up to this size;
// a larger one is ranked by the sort of names, on the thread that meets it
// below kSharedGroup lines, on every thread from there on.
constexpr std::size_t kInsertionMost = 16;
constexpr std::size_t kSharedGroup = 1 << 15;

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

// Gives back storage of string views taken from std::allocator.
struct ViewsFree {
  std::size_t count;
  void operator()(std::string_view* views) const noexcept {
    std::allocator<std::string_view>().deallocate(views, count);
  }
};

// Appends the natural order's key of `text` (format 1) to `key`.
void AppendNaturalKey(std::string_view text, std::string& key) {
  const std::size_t at = key.size();
  key.resize(at + NaturalSortKeyBound(text.size()));
  key.resize(
      at + NaturalSortKey(text, reinterpret_cast<std::uint8_t*>(key.data() + at), key.size() - at));
}

// Appends the collation's key of `text`, its final zero byte included.
void AppendCollationKey(const Collation& collation, std::string_view text, std::string& key) {
  const std::size_t at = key.size();
  std::size_t room = text.size() * 2 + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    key.resize(at + room);
    const std::size_t length =
        collation.SortKey(text, reinterpret_cast<std::uint8_t*>(key.data() + at), room);
    if (length == 0) break;
    if (length <= room) {
      key.resize(at + length);
      return;
    }
    room = length;
  }
  key.resize(at);
  throw Exception("Cannot make the collation key of a text of " + std::to_string(text.size()) +
                  " bytes");
}

// Sorts order[begin, end) by `compare`, stably, by insertion (for the few
// lines most groups of equal keys hold), and sets tie[k] for each later k to
// whether order[k] compares equal to order[k - 1]. The comparison that stops
// a line's way down is the one with its new neighbour before it, and the
// lines it passed order strictly after it, so no comparison is made twice.
template <class Compare>
void InsertionSort(std::vector<std::uint32_t>& order, std::vector<std::uint8_t>& tie,
                   std::size_t begin, std::size_t end, const Compare& compare) {
  for (std::size_t k = begin + 1; k < end; ++k) {
    const std::uint32_t line = order[k];
    std::size_t at = k;
    int stop = 1;
    for (; at > begin && (stop = compare(line, order[at - 1])) < 0; --at) {
      order[at] = order[at - 1];
      tie[at] = tie[at - 1];
    }
    order[at] = line;
    tie[at] = at > begin && stop == 0;
    if (at < k) tie[at + 1] = 0;
  }
}

// Each text's rank, in the natural order or by `collation`.
std::vector<std::uint32_t> RanksOf(const Collation* collation,
                                   std::span<const std::string_view> texts,
                                   const NameSortSettings& settings, RankOrder* sorted = nullptr) {
  return collation != nullptr ? CollationRanks(texts, *collation, settings, sorted)
                              : NaturalRanks(texts, settings, sorted);
}

// The lines in order of their keys (steps 1 and 2), with each key's ranks by
// line.
struct KeyOrder {
  std::vector<std::uint32_t> order;
  std::vector<std::uint8_t> starts;  // where a group of equal keys starts in `order`, if known
  std::vector<std::vector<std::uint32_t>> keyRanks;
};

// Steps 1 and 2, from the last key to the first. In the natural order with
// numbers limited, each key's ranks find the first line whose key holds a
// number that does not fit; the first such line over all keys is the error,
// thrown with the number of its first key that has one. With `takeSorted`
// (one key, not reversed, no stable order) the order of its ranks is the
// order, lines of one rank being sorted again by the last resort.
KeyOrder OrderByKeys(std::span<const std::string_view> lines, std::span<const LineKey> keys,
                     FieldSplit split, const Collation* collation, const NumberFormat& format,
                     const NameSortSettings& rankSettings, unsigned threads, bool takeSorted) {
  const std::size_t n = lines.size();
  const StopCheck stop(rankSettings.stop);
  KeyOrder sorted{{}, {}, std::vector<std::vector<std::uint32_t>>(keys.size())};
  if (!takeSorted) {
    sorted.order.resize(n);
    std::iota(sorted.order.begin(), sorted.order.end(), 0u);
  }
  std::optional<ENameConvertError> error;
  // The views are made in place by the threads, without first filling their
  // storage on one (16 MB at 10^6 lines).
  const std::unique_ptr<std::string_view, ViewsFree> storage(
      std::allocator<std::string_view>().allocate(n), ViewsFree{n});
  const std::span<std::string_view> texts(storage.get(), n);
  for (std::size_t which = keys.size(); which-- > 0;) {
    const LineKey& key = keys[which];
    internal::ForEachSlice(rankSettings.pool, n, threads,
                           [&](unsigned, std::size_t begin, std::size_t end) {
                             for (std::size_t k = begin; k < end; ++k) {
                               stop.At(k - begin);
                               ::new (&texts[k]) std::string_view(KeyText(lines[k], key, split));
                             }
                           });
    std::vector<std::uint32_t>& ranks = sorted.keyRanks[which];
    RankOrder ranked;
    try {
      ranks = key.kind != KeyKind::kText
                  ? detail::NumberRanks(texts, key.kind, format, threads, stop, rankSettings.pool)
                  : RanksOf(collation, texts, rankSettings, takeSorted ? &ranked : nullptr);
    } catch (const ENameConvertError& found) {
      if (!error || found.Position() <= error->Position()) error = found;
    }
    if (error) continue;  // no order is made
    if (takeSorted) {
      sorted.order = std::move(ranked.positions);
      sorted.starts = std::move(ranked.starts);
      continue;
    }
    const std::uint32_t top = *std::max_element(ranks.begin(), ranks.end());
    if (key.reverse) {
      for (std::uint32_t& rank : ranks) rank = top - rank;
    }
    stop();
    StableSortByRank(sorted.order, ranks, top + 1);
  }
  if (error) throw *error;
  return sorted;
}

// Step 3: each group of lines with equal keys sorted by the whole line, on
// the thread whose slice it starts in, but for the largest: by insertion
// when small, else by packed keys (natural order) or ranks (collation).
// tie[k] says whether the line at k is equal to the one before it.
class GroupSort {
 public:
  // The groups of `sorted.order`; the ranks of the keys are the groups'
  // where the key sort gave no starts.
  GroupSort(std::span<const std::string_view> lines, KeyOrder& sorted, const Collation* collation,
            const NameSortSettings& rankSettings, unsigned threads)
      : lines_(lines),
        order_(sorted.order),
        starts_(sorted.starts),
        collation_(collation),
        rankSettings_(rankSettings),
        threads_(threads),
        stop_(rankSettings.stop),
        tie_(lines.size(), 0) {
    if (starts_.empty()) MarkStarts(sorted.keyRanks);
    if (collation_ == nullptr) MakeWholeKeys();
  }

  // Sorts every group; true when lines of different bytes tie.
  bool Run() {
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> large(threads_);
    std::atomic<bool> distinctTies{false};
    internal::ForEachSlice(rankSettings_.pool, order_.size(), threads_,
                           [&](unsigned slice, std::size_t from, std::size_t to) {
                             if (SortSlice(from, to, large[slice])) distinctTies = true;
                           });
    for (const auto& groups : large) {
      for (const auto& [begin, end] : groups) {
        if (SortLarge(begin, end, threads_)) distinctTies = true;
      }
    }
    return distinctTies;
  }

  // Whether the line at k is equal to the one before it.
  const std::vector<std::uint8_t>& Ties() const noexcept { return tie_; }

 private:
  // starts[k]: whether the keys of the line at k differ from those before.
  void MarkStarts(const std::vector<std::vector<std::uint32_t>>& keyRanks) {
    auto sameKeys = [&](std::uint32_t a, std::uint32_t b) {
      return std::all_of(
          keyRanks.begin(), keyRanks.end(),
          [&](const std::vector<std::uint32_t>& ranks) { return ranks[a] == ranks[b]; });
    };
    const std::size_t n = order_.size();
    starts_.resize(n);
    internal::ForEachSlice(rankSettings_.pool, n, threads_,
                           [&](unsigned, std::size_t begin, std::size_t end) {
                             for (std::size_t k = begin; k < end; ++k) {
                               stop_.At(k - begin);
                               starts_[k] = k == 0 || !sameKeys(order_[k - 1], order_[k]);
                             }
                           });
  }

  // In the natural order every line in a group gets the packed key of its
  // whole line, made in input order, so that a group's comparisons read keys
  // rather than lines scattered over the text.
  void MakeWholeKeys() {
    const std::size_t n = order_.size();
    std::vector<std::uint8_t> grouped(n, 0);
    internal::ForEachSlice(
        rankSettings_.pool, n, threads_, [&](unsigned, std::size_t begin, std::size_t end) {
          for (std::size_t k = begin; k < end; ++k) {
            stop_.At(k - begin);
            grouped[order_[k]] = starts_[k] == 0 || (k + 1 < n && starts_[k + 1] == 0);
          }
        });
    wholeKeys_ = internal::MakeLargeArray<detail::NaturalKey>(n);
    internal::ForEachSlice(
        rankSettings_.pool, n, threads_, [&](unsigned, std::size_t begin, std::size_t end) {
          bool overflow = false;
          for (std::size_t k = begin; k < end; ++k) {
            stop_.At(k - begin);
            if (grouped[k] != 0) {
              wholeKeys_[k] =
                  detail::MakeNaturalKey(lines_[k], static_cast<std::uint32_t>(k), 0, overflow);
            }
          }
        });
  }

  int CompareWhole(const detail::NaturalKey& a, const detail::NaturalKey& b) const {
    return detail::CompareNaturalKeys<NumberLimit::kAnyLength>(a, b, lines_, 0);
  }

  // Sorts the groups that start in the slice [from, to), setting aside those
  // of kSharedGroup lines or more in `large`; true when lines of different
  // bytes tie.
  bool SortSlice(std::size_t from, std::size_t to,
                 std::vector<std::pair<std::size_t, std::size_t>>& large) {
    const std::size_t n = order_.size();
    const std::unique_ptr<Collation> own = collation_ != nullptr ? collation_->Clone() : nullptr;
    auto compare = [&](std::uint32_t a, std::uint32_t b) {
      return own ? own->Compare(lines_[a], lines_[b]) : CompareWhole(wholeKeys_[a], wholeKeys_[b]);
    };
    bool ties = false;
    std::size_t begin = from;
    while (begin < to && starts_[begin] == 0) ++begin;  // the slice before has it
    for (std::size_t group = 0; begin < to; ++group) {
      stop_.At(group);
      std::size_t end = begin + 1;
      while (end < n && starts_[end] == 0) ++end;
      if (end - begin >= kSharedGroup) {
        large.emplace_back(begin, end);
      } else if (end - begin > kInsertionMost) {
        ties = SortLarge(begin, end, 1) || ties;
      } else if (end - begin > 1) {
        InsertionSort(order_, tie_, begin, end, compare);
        for (std::size_t k = begin + 1; k < end; ++k) {
          ties = ties || (tie_[k] != 0 && lines_[order_[k - 1]] != lines_[order_[k]]);
        }
      }
      begin = end;
    }
    return ties;
  }

  // Sorts a group too large for insertion on `threads` threads.
  bool SortLarge(std::size_t begin, std::size_t end, unsigned threads) {
    return collation_ != nullptr ? SortByRanks(begin, end, threads)
                                 : SortByKeys(begin, end, threads);
  }

  // Sorts a group of the natural order by its packed keys and marks its ties.
  bool SortByKeys(std::size_t begin, std::size_t end, unsigned threads) {
    std::vector<detail::NaturalKey> keys(end - begin);
    for (std::size_t k = begin; k < end; ++k) keys[k - begin] = wholeKeys_[order_[k]];
    detail::SortKeysUnlessStopped(
        std::span<detail::NaturalKey>(keys),
        [this](const detail::NaturalKey& a, const detail::NaturalKey& b) {
          return CompareWhole(a, b);
        },
        threads, stop_, rankSettings_.pool);
    for (std::size_t k = begin; k < end; ++k) order_[k] = keys[k - begin].index & detail::kPosition;
    bool ties = false;
    for (std::size_t k = begin + 1; k < end; ++k) {
      tie_[k] = CompareWhole(wholeKeys_[order_[k - 1]], wholeKeys_[order_[k]]) == 0;
      ties = ties || (tie_[k] != 0 && lines_[order_[k - 1]] != lines_[order_[k]]);
    }
    return ties;
  }

  // Sorts a group of the collation order by the ranks of its lines and marks
  // its ties.
  bool SortByRanks(std::size_t begin, std::size_t end, unsigned threads) {
    const auto first = order_.begin() + static_cast<std::ptrdiff_t>(begin);
    std::vector<std::string_view> texts(end - begin);
    for (std::size_t k = begin; k < end; ++k) texts[k - begin] = lines_[order_[k]];
    NameSortSettings groupSettings = rankSettings_;
    groupSettings.threads = threads;
    const std::vector<std::uint32_t> lineRanks = RanksOf(collation_, texts, groupSettings);
    std::vector<std::uint32_t> members(end - begin);
    std::iota(members.begin(), members.end(), 0u);
    StableSortByRank(members, lineRanks, *std::max_element(lineRanks.begin(), lineRanks.end()) + 1);
    bool ties = false;
    std::vector<std::uint32_t> sorted(end - begin);
    for (std::size_t k = 0; k < members.size(); ++k) {
      sorted[k] = *(first + static_cast<std::ptrdiff_t>(members[k]));
      if (k > 0 && lineRanks[members[k - 1]] == lineRanks[members[k]]) {
        tie_[begin + k] = 1;
        ties = ties || texts[members[k - 1]] != texts[members[k]];
      }
    }
    std::copy(sorted.begin(), sorted.end(), first);
    return ties;
  }

  std::span<const std::string_view> lines_;
  std::vector<std::uint32_t>& order_;
  std::vector<std::uint8_t>& starts_;
  const Collation* collation_;
  NameSortSettings rankSettings_;  // numbers of any length, for the whole lines
  unsigned threads_;
  StopCheck stop_;
  std::vector<std::uint8_t> tie_;
  std::unique_ptr<detail::NaturalKey[]> wholeKeys_;  // natural order: by line
};

// Step 4: lines equal by the whole line too, of different bytes, in the
// order the list's quicksort gives them on their ranks in `order`.
std::vector<std::uint32_t> OrderTies(std::vector<std::uint32_t> order,
                                     const std::vector<std::uint8_t>& tie, unsigned threads,
                                     const StopCheck& stop, internal::WorkerPool* pool) {
  const std::size_t n = order.size();
  std::vector<std::uint32_t> ranks(n);
  std::uint32_t rank = 0;
  for (std::size_t k = 1; k < n; ++k) {
    rank += tie[k] == 0;
    ranks[order[k]] = rank;
  }
  ranks[order[0]] = 0;
  std::iota(order.begin(), order.end(), 0u);
  stop();
  detail::ExactRankSort(ranks, order, threads, stop, pool);
  return order;
}

}  // namespace

KeyedOrder::KeyedOrder(std::vector<LineKey> keys, FieldSplit split, const Collation* collation,
                       NumberLimit numbers, NumberFormat format)
    : keys_(std::move(keys)),
      split_(split),
      collation_(collation),
      numbers_(numbers),
      format_(format) {}

int KeyedOrder::CompareTexts(std::string_view first, std::string_view second,
                             NumberLimit numbers) const {
  return collation_ != nullptr ? collation_->Compare(first, second)
                               : CompareNames(first, second, numbers);
}

int KeyedOrder::CompareKeys(std::string_view first, std::string_view second) const {
  for (const LineKey& key : keys_) {
    const std::string_view a = KeyText(first, key, split_);
    const std::string_view b = KeyText(second, key, split_);
    const int order = key.kind != KeyKind::kText ? CompareNumbers(a, b, key.kind, format_)
                                                 : CompareTexts(a, b, numbers_);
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
    if (key.kind != KeyKind::kText) continue;
    if (detail::NumberOverflows(KeyText(first, key, split_))) return true;
    if (detail::NumberOverflows(KeyText(second, key, split_))) return false;
  }
  return false;
}

void KeyedOrder::CheckNumbers(std::string_view line) const {
  if (collation_ != nullptr || numbers_ == NumberLimit::kAnyLength) return;
  for (const LineKey& key : keys_) {
    if (key.kind == KeyKind::kText) CheckNaturalNumber(KeyText(line, key, split_));
  }
}

// Each key's text coded so that no code is a leading part of another: the
// collation's key, which ends at its only zero byte, or the natural order's
// key and a zero byte, or a number's code (numeric_key.h), which is no
// leading part of another. The natural key has no end mark of its own, but
// it is a leading part of another key only where the other goes on with its
// suffix, whose bytes are escaped text, never zero; the zero ends it below
// them.
// Codes of this kind, concatenated, compare code by code, the first that
// differ deciding within both; a reversed key's code is complemented, which
// turns its order round and keeps it free of leading parts. The whole
// line's key comes last, where it needs no end.
void KeyedOrder::LineSortKey(std::string_view line, bool lastResort, std::string& key,
                             const Collation* collation) const {
  if (collation_ == nullptr || collation == nullptr) collation = collation_;
  key.clear();
  for (const LineKey& lineKey : keys_) {
    const std::string_view text = KeyText(line, lineKey, split_);
    const std::size_t at = key.size();
    if (lineKey.kind != KeyKind::kText) {
      AppendNumberCode(text, lineKey.kind, format_, key);
    } else if (collation != nullptr) {
      AppendCollationKey(*collation, text, key);
    } else {
      AppendNaturalKey(text, key);
      key.push_back('\0');
    }
    if (lineKey.reverse) {
      for (std::size_t k = at; k < key.size(); ++k) key[k] = static_cast<char>(~key[k]);
    }
  }
  if (!lastResort) return;
  if (collation != nullptr) {
    AppendCollationKey(*collation, line, key);
  } else {
    AppendNaturalKey(line, key);
  }
}

std::vector<std::uint32_t> KeyedOrder::SortOrder(std::span<const std::string_view> lines,
                                                 const NameSortSettings& settings) const {
  const std::size_t n = lines.size();
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Exception("More than 2147483647 names");
  }
  if (n < 2) {
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    return order;
  }
  const unsigned threads = ThreadsFor(n, settings.threads);
  const bool takeSorted = keys_.size() == 1 && !settings.stable && !keys_.front().reverse &&
                          keys_.front().kind == KeyKind::kText;
  std::optional<internal::WorkerPool> own;
  NameSortSettings rankSettings = settings;
  rankSettings.pool = &detail::PoolFor(settings.pool, threads, own);
  rankSettings.numbers = numbers_;
  KeyOrder sorted =
      OrderByKeys(lines, keys_, split_, collation_, format_, rankSettings, threads, takeSorted);
  if (settings.stable) return std::move(sorted.order);
  rankSettings.numbers = NumberLimit::kAnyLength;  // for the whole lines
  GroupSort groups(lines, sorted, collation_, rankSettings, threads);
  if (!groups.Run()) return std::move(sorted.order);
  sorted.keyRanks = {};
  return OrderTies(std::move(sorted.order), groups.Ties(), threads, StopCheck(settings.stop),
                   rankSettings.pool);
}

}  // namespace vesmarin
