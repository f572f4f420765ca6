#include "external/tie_ranks.h"

#include <algorithm>
#include <optional>
#include <string>

#include "vesmarin/internal/crew.h"

namespace vesmarin::cli {
namespace {

using external::HeldRecord;
using external::Record;

// Ranks a merge on one thread holds before it puts them in place.
constexpr std::size_t kScatterBatch = 1 << 16;
// The records of the kept run a slot holds before they are written.
constexpr std::size_t kKeptBlock = 1 << 20;

// A range numbers its groups from 0; the ranges, in order, add the groups
// before them, a group cut by a bound counting once (only on one thread:
// the bounds leave groups whole), and note where in the merged order they
// start.
class RankSink : public MergeSink {
 public:
  RankSink(const MergeRuns& merge, const external::RangePlan& plan, std::span<std::uint32_t> ranks,
           Run* kept)
      : order_(merge.order),
        threads_(plan.threads),
        pool_(plan.pool),
        ranks_(ranks),
        slots_(plan.threads) {
    if (kept != nullptr) keeper_.emplace(*kept, merge.compress);
  }

  void Begin(unsigned slot, std::size_t range) override {
    Scatter(slots_[slot]);
    slots_[slot].range = range;
  }

  void Take(unsigned slot, const Record& record) override {
    Slot& at = slots_[slot];
    if (!at.last.held || order_.Compare(at.last.View(), record) != 0) {
      at.last.Hold(record);
      if (!at.first.held) at.first.Hold(record);
      ++at.groups;
    } else if (record.name != at.last.name) {
      at.distinct = true;
    }
    at.positions.push_back(static_cast<std::uint32_t>(record.position));
    at.ranks.push_back(at.groups - 1);
    if (keeper_) {
      const Record previous{{}, at.keptBefore, 0};
      external::AppendRecord(at.kept, {}, record.name, record.position,
                             at.kept.empty() ? nullptr : &previous);
      at.keptBefore.assign(record.name);
    }
  }

  void Finish(unsigned slot) override {
    Slot& at = slots_[slot];
    if (result_.rangeStarts.size() == at.range) result_.rangeStarts.push_back(merged_);
    merged_ += at.positions.size() - at.finished;
    if (!at.first.held) return;
    const bool continues = before_.held && order_.Compare(before_.View(), at.first.View()) == 0;
    if ((continues && before_.name != at.first.name) || at.distinct) result_.distinct = true;
    const std::uint32_t base = result_.groups - (continues ? 1 : 0);
    for (std::size_t k = at.finished; k < at.ranks.size(); ++k) at.ranks[k] += base;
    at.finished = at.ranks.size();
    result_.groups = base + at.groups;
    before_ = at.last;
    at.groups = 0;
    at.distinct = false;
    at.first.held = at.last.held = false;
    if (threads_ == 1 && at.finished >= kScatterBatch) Scatter(at);
    if (keeper_ && at.kept.size() >= kKeptBlock) {
      keeper_->Records().AddRecords(at.kept, {});
      at.kept.clear();
    }
  }

  // The ranks still held put in place, on every slot's thread, and the kept
  // run written out.
  TieRanks Done() {
    internal::RunSlices(pool_, static_cast<unsigned>(slots_.size()),
                        [&](unsigned slot) { Scatter(slots_[slot]); });
    if (keeper_) {
      keeper_->Records().AddRecords(slots_[0].kept, {});
      keeper_->Finish();
    }
    return std::move(result_);
  }

 private:
  struct Slot {
    // The ranks of the records merged, by position: from the range's own
    // groups, raised by the groups before the range once finished.
    std::vector<std::uint32_t> positions;
    std::vector<std::uint32_t> ranks;
    std::size_t finished = 0;  // of them
    std::size_t range = 0;
    std::uint32_t groups = 0;
    bool distinct = false;
    HeldRecord first;  // the first record of the range's first group, and of its last
    HeldRecord last;
    std::string kept;  // records for the kept run, the first sharing nothing
    std::string keptBefore;
  };

  // The finished ranks go to their positions all over `ranks_` in a batch,
  // fetched ahead (one at a time, each would wait on memory), on the slot's
  // thread when it starts its next range, and at the end.
  void Scatter(Slot& at) {
    const std::size_t count = at.finished;
    for (std::size_t k = 0; k < count; ++k) {
      if (k + 32 < count) __builtin_prefetch(&ranks_[at.positions[k + 32]], 1);
      ranks_[at.positions[k]] = at.ranks[k];
    }
    at.positions.erase(at.positions.begin(),
                       at.positions.begin() + static_cast<std::ptrdiff_t>(count));
    at.ranks.erase(at.ranks.begin(), at.ranks.begin() + static_cast<std::ptrdiff_t>(count));
    at.finished = 0;
  }

  const external::RecordOrder& order_;
  unsigned threads_;
  internal::WorkerPool* pool_;
  std::span<std::uint32_t> ranks_;
  std::vector<Slot> slots_;
  std::optional<RunFileWriter> keeper_;
  HeldRecord before_;  // the first record of the last group of the ranges done
  std::uint64_t merged_ = 0;
  TieRanks result_;
};

}  // namespace

TieRanks RankNames(const MergeRuns& merge, const external::RangePlan& plan,
                   std::span<std::uint32_t> ranks, Run* kept) {
  RankSink sink(merge, plan, ranks, kept);
  MergeInRanges(merge, plan, sink);
  return sink.Done();
}

}  // namespace vesmarin::cli
