#include "external/write_exact.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "external/tie_ranks.h"
#include "external/write_stable.h"
#include "memory_budget.h"
#include "vesmarin/name_sort.h"

namespace vesmarin::cli {
namespace {

using external::Record;

// What the exact order of equal names holds per name: its rank and its place
// in the order (4 bytes each), and the quicksort's index of the ranks.
constexpr std::uint64_t kTieBytesPerName = 9;
// The buffer a run kept by the ranking merge is read back through.
constexpr std::size_t kKeptBuffer = 1 << 20;
// Records of the kept run placed between two writes of their lines.
constexpr std::uint64_t kWriteEvery = 128;

// What a group holds for each stretch of equal bytes among its names while
// it waits for its last name: where its names' bytes alternate, one a name.
constexpr std::uint64_t kStretchBytes = 3 * sizeof(std::uint64_t);

TieMemoryError TieMemoryShort(std::uint64_t mebibytes, std::uint64_t count, bool tooMany,
                              const char* names = " names") {
  return TieMemoryError("the exact order of equal names needs " + std::to_string(mebibytes) +
                        " MiB of memory for " + std::to_string(count) + names +
                        (tooMany ? " (at most 2147483647 names)" : ", more than can be had") +
                        "; --stable sorts at any size");
}

// Refuses, before anything is written, a group of equal names too large to
// hold: `ranks` sorted, so that a group is a run of one rank.
void CheckLargestGroup(const std::vector<std::uint32_t>& ranks) {
  std::uint64_t largest = 0;
  for (std::size_t k = 0, first = 0; k < ranks.size(); ++k) {
    if (ranks[k] != ranks[first]) first = k;
    largest = std::max<std::uint64_t>(largest, k + 1 - first);
  }
  const std::uint64_t need = largest * kStretchBytes;
  if (need > MemoryAllowance()) {
    throw TieMemoryShort((need + (1 << 20) - 1) >> 20, largest, false, " equal names in a group");
  }
}

// Room for the ranks of `count` names, where the memory allows.
std::vector<std::uint32_t> RanksFor(std::uint64_t count) {
  const std::uint64_t need = count * kTieBytesPerName;
  const bool tooMany = count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  if (tooMany || need > MemoryAllowance()) {
    throw TieMemoryShort((need + (1 << 20) - 1) >> 20, count, tooMany);
  }
  std::vector<std::uint32_t> ranks;
  try {
    ranks.resize(count);
  } catch (const std::bad_alloc&) {
    throw TieMemoryShort(need >> 20, count, false);
  }
  return ranks;
}

// `merge` with the budget its merges may take beside the ranks of `count`
// names, taken now, and the quicksort's order, still to come: half of what
// is left, as the default budget is half, within the budget.
MergeRuns WithinWhatIsLeft(const MergeRuns& merge, std::uint64_t count) {
  MergeRuns within = merge;
  const std::uint64_t left = MemoryAllowance();
  const std::uint64_t order = count * (kTieBytesPerName - sizeof(std::uint32_t));
  within.budget = std::clamp<std::uint64_t>(left > order ? (left - order) / 2 : 0,
                                            std::min(kMinimumBudget, merge.budget), merge.budget);
  return within;
}

// The names of a run kept by the ranking merge, in its order, where every
// group of equal names holds one text: -u keeps one of each.
void WriteKept(const Run& kept, const std::string& compress, const NameTarget& target) {
  NameWriter writer(target);
  RunFileReader reader(kept, compress, kKeptBuffer);
  external::RunReader& records = reader.Records();
  std::string before;
  for (bool first = true; records.Next(); first = false) {
    const std::string_view name = records.Current().name;
    if (target.unique) {
      if (!first && name == before) continue;
      before.assign(name);
    }
    writer.Add(name);
  }
  writer.Finish();
}

// The runs merged again. A group is held as its stretches of equal bytes, by
// the position each starts at (the merge gives a group's names by
// position), until its last name comes; then its names go out in the
// quicksort's order.
class TieOrderSink : public MergeSink {
 public:
  // `ranks` sorted, `order` the quicksort's, the merged order's k-th name
  // (from the end with -r) of the group ranks[k].
  TieOrderSink(const NameTarget& target, bool reverse, const std::vector<std::uint32_t>& ranks,
               const std::vector<std::uint32_t>& order,
               const std::vector<std::uint64_t>& rangeStarts, unsigned slots)
      : writer_(target),
        unique_(target.unique),
        reverse_(reverse),
        ranks_(ranks),
        order_(order),
        rangeStarts_(rangeStarts),
        slots_(slots) {}

  void Begin(unsigned slot, std::size_t range) override { slots_[slot].next = rangeStarts_[range]; }

  void Take(unsigned slot, const Record& record) override {
    Slot& at = slots_[slot];
    if (at.stretches.empty() ||
        std::string_view(at.texts).substr(at.stretches.back().begin) != record.name) {
      at.stretches.push_back({record.position, at.texts.size(), record.name.size()});
      at.texts.append(record.name);
    }
    ++at.members;
    const std::uint64_t n = ranks_.size();
    const std::uint64_t merged = at.next++;
    const std::uint64_t k = reverse_ ? n - 1 - merged : merged;
    const bool last =
        reverse_ ? k == 0 || ranks_[k - 1] != ranks_[k] : k + 1 == n || ranks_[k + 1] != ranks_[k];
    if (last) WriteGroup(at, k);
  }

  void Finish(unsigned slot) override {
    Slot& at = slots_[slot];
    writer_.AddLines(at.lines, at.standIns);
    at.lines.clear();
    at.standIns.clear();
  }

  void Done() { writer_.Finish(); }

 private:
  struct Stretch {
    std::uint64_t position;
    std::size_t begin;
    std::size_t size;
  };
  static_assert(sizeof(Stretch) <= kStretchBytes);
  struct Slot {
    std::uint64_t next = 0;  // the merged order's index of the next record
    std::uint64_t members = 0;
    std::string texts;
    std::vector<Stretch> stretches;
    std::string lines;
    std::vector<std::size_t> standIns;  // where stand-ins start in `lines`
  };

  // One line of the group written into `at`.
  static void Append(Slot& at, std::string_view name, std::string_view end) {
    if (external::IsStandIn(name)) at.standIns.push_back(at.lines.size());
    at.lines.append(name);
    at.lines.append(end);
  }

  // The group held in `at`, whose last name is the order's k-th.
  void WriteGroup(Slot& at, std::uint64_t k) {
    const std::string_view end = writer_.End();
    const std::string_view texts = at.texts;
    if (unique_) {
      // -u keeps the group's first name in the input, which the merge gives
      // first.
      Append(at, texts.substr(0, at.stretches.front().size), end);
    } else if (at.stretches.size() == 1) {
      for (std::uint64_t m = 0; m < at.members; ++m) Append(at, texts, end);
    } else {
      // From the group's first place in the order on: its last with -r.
      const std::uint64_t first = reverse_ ? k + at.members - 1 : k + 1 - at.members;
      for (std::uint64_t m = 0; m < at.members; ++m) {
        const std::uint32_t position = order_[reverse_ ? first - m : first + m];
        const auto after = std::upper_bound(
            at.stretches.begin(), at.stretches.end(), position,
            [](std::uint64_t p, const Stretch& stretch) { return p < stretch.position; });
        Append(at, texts.substr((after - 1)->begin, (after - 1)->size), end);
      }
    }
    at.texts.clear();
    at.stretches.clear();
    at.members = 0;
  }

  NameWriter writer_;
  bool unique_;
  bool reverse_;
  const std::vector<std::uint32_t>& ranks_;
  const std::vector<std::uint32_t>& order_;
  const std::vector<std::uint64_t>& rangeStarts_;
  std::vector<Slot> slots_;
};

// The groups written in the quicksort's order: from the kept run where there
// is one, else by merging the runs again in the ranges of `plan`.
void WriteInTieOrder(const MergeRuns& merge, const external::RangePlan& plan,
                     const NameTarget& target, const std::vector<std::uint32_t>& ranks,
                     const std::vector<std::uint32_t>& order, const TieRanks& ties,
                     const Run* kept) {
  TieOrderSink sink(target, merge.order.Reversed(), ranks, order, ties.rangeStarts, plan.threads);
  if (kept != nullptr) {
    RunFileReader reader(*kept, merge.compress, kKeptBuffer);
    external::RunReader& records = reader.Records();
    for (std::uint64_t count = 1; records.Next(); ++count) {
      sink.Take(0, records.Current());
      if (count % kWriteEvery == 0) sink.Finish(0);
    }
    sink.Finish(0);
  } else {
    MergeInRanges(merge, plan, sink);
  }
  sink.Done();
}

}  // namespace

void WriteExact(const MergeRuns& given, const NameTarget& target, std::uint64_t count,
                RunFolders& folders) {
  std::vector<std::uint32_t> ranks = RanksFor(count);
  const MergeRuns merge = WithinWhatIsLeft(given, count);
  const external::RangePlan plan = PlanRangedMerge(merge, true);
  // Where the runs are merged through a compress program on one thread,
  // merging them costs more than reading one file: the ranking merge keeps
  // the merged names and positions as a run of their own, which the
  // writing pass reads in place of merging the runs again.
  std::optional<Run> kept;
  if (!merge.compress.empty() && plan.threads == 1) kept.emplace(folders.NewRun());
  const TieRanks ties = RankNames(merge, plan, ranks, kept ? &*kept : nullptr);
  if (!ties.distinct) {
    // Every group holds one text: the merged order's bytes are the sort's,
    // and names of equal bytes are one group.
    std::vector<std::uint32_t>().swap(ranks);
    if (kept) {
      WriteKept(*kept, merge.compress, target);
    } else {
      WriteStable(merge, target);
    }
    return;
  }
  // The ranks count up in the names' order, which -r merged downwards.
  if (merge.order.Reversed()) {
    for (std::uint32_t& rank : ranks) rank = ties.groups - 1 - rank;
  }
  // The quicksort's order; the ranks end up sorted, so that group g holds
  // the run of g's among them.
  const std::vector<std::uint32_t> order = QuickSortOrderOfRanks(ranks, merge.threads, merge.pool);
  CheckLargestGroup(ranks);
  WriteInTieOrder(merge, plan, target, ranks, order, ties, kept ? &*kept : nullptr);
}

}  // namespace vesmarin::cli
