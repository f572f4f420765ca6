/*
 * Merges sorted runs into a MergeSink, in one pass on the calling thread or range by range in
 * rounds of up to `threads` slots. In a round, each slot opens readers of its own on the runs,
 * limits them to its range and hands the merged records to Take after one Begin. Finish follows
 * for the slots in turn once the whole round is merged, so the sink can put out the ranges in
 * order.
 */
#include "vesmarin/external/ranged_merge.h"

#include <algorithm>
#include <utility>

#include "vesmarin/internal/crew.h"

namespace vesmarin::external {
namespace {

// Records a merge on one thread takes between two calls of Finish.
constexpr std::uint64_t kFinishEvery = 128;

// A RunReader that owns its source.
class OwningRunReader : public RunReader {
 public:
  // The base is initialised before source_, so `*source` is read while the parameter still owns
  // the object; the move then changes the owner, not the address.
  OwningRunReader(std::unique_ptr<RunSource> source, std::size_t buffer)
      : RunReader(*source, buffer), source_(std::move(source)) {}

 private:
  std::unique_ptr<RunSource> source_;
};

// The readers of every run, for one range.
struct Readers {
  // Each list points into the one before it: `bounded` wraps the readers in `runs`, and `sources`
  // points at the wrappers. They live behind unique_ptr, so a growing vector does not move them.
  std::vector<std::unique_ptr<RecordSource>> runs;
  std::vector<std::unique_ptr<BoundedSource>> bounded;
  std::vector<RecordSource*> sources;
};

// One range of `plan` merged into `slot` of `sink`.
void MergeRange(const RunsToMerge& runs, const RangePlan& plan, std::size_t range, unsigned slot,
                MergeSink& sink) {
  const std::vector<Bound>& bounds = plan.bounds;
  // A null bound leaves that side open: the first range has no lower bound, the last no upper one.
  const Bound* from = range > 0 ? &bounds[range - 1] : nullptr;
  const Bound* to = range < bounds.size() ? &bounds[range] : nullptr;
  Readers readers;
  for (std::size_t run = 0; run < runs.samples.size(); ++run) {
    const std::uint64_t offset =
        from != nullptr ? StartOf(runs.samples[run], *from, runs.order) : 0;
    readers.runs.push_back(runs.opener->Open(run, offset, runs.rangeBuffer));
    readers.bounded.push_back(
        std::make_unique<BoundedSource>(*readers.runs.back(), from, to, runs.order));
    readers.sources.push_back(readers.bounded.back().get());
  }
  sink.Begin(slot, range);
  MergeSources(readers.sources, runs.order, [&](const Record& record) { sink.Take(slot, record); });
}

}  // namespace

std::unique_ptr<RecordSource> ReadRun(std::unique_ptr<RunSource> source, std::size_t buffer) {
  return std::make_unique<OwningRunReader>(std::move(source), buffer);
}

void MergeInRanges(const RunsToMerge& runs, const RangePlan& plan, MergeSink& sink) {
  const unsigned threads = plan.threads;
  if (threads <= 1) {
    std::uint64_t count = 0;
    sink.Begin(0, 0);
    MergeAll(runs, [&](const Record& record) {
      sink.Take(0, record);
      // Lets the sink finish in small batches instead of holding the whole merge; the call after
      // the merge takes the remainder.
      if (++count % kFinishEvery == 0) sink.Finish(0);
    });
    sink.Finish(0);
    return;
  }
  const std::size_t count = plan.bounds.size() + 1;
  for (std::size_t first = 0; first < count; first += threads) {
    // Ten ranges on four threads make rounds of 4, 4 and 2.
    const auto round = static_cast<unsigned>(std::min<std::size_t>(threads, count - first));
    const std::size_t last = first + round - 1;
    // Tells the opener the outer bounds of the whole round, before any slot opens a run.
    runs.opener->BeginRound(first > 0 ? &plan.bounds[first - 1] : nullptr,
                            last < plan.bounds.size() ? &plan.bounds[last] : nullptr);
    internal::RunSlices(plan.pool, round,
                        [&](unsigned slot) { MergeRange(runs, plan, first + slot, slot, sink); });
    for (unsigned slot = 0; slot < round; ++slot) sink.Finish(slot);
  }
}

void MergeAll(const RunsToMerge& runs, const std::function<void(const Record&)>& sink) {
  std::vector<std::unique_ptr<RecordSource>> readers;
  std::vector<RecordSource*> sources;
  for (std::size_t run = 0; run < runs.samples.size(); ++run) {
    readers.push_back(runs.opener->Open(run, 0, runs.wholeBuffer));
    sources.push_back(readers.back().get());
  }
  MergeSources(sources, runs.order, sink);
}

}  // namespace vesmarin::external
