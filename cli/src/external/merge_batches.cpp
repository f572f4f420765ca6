/*
 * Repeatedly merges the oldest runs into one until a single merge can read the rest. The threads
 * lay out each range's records in the range's own slot, and finishing a slot moves them to the
 * merged run's writer, which gives the run its samples and size for later merges.
 */
#include "external/merge_batches.h"

#include <algorithm>
#include <string>
#include <vector>

#include "memory_budget.h"
#include "vesmarin/external/run_layout.h"

namespace vesmarin::cli {
namespace {

using external::HeldRecord;
using external::Record;

// Each range's records laid out in its slot, and written to the merged run
// in order.
class BatchSink : public MergeSink {
 public:
  BatchSink(RunFileWriter& writer, unsigned slots, std::uint64_t sampleBytes)
      : writer_(writer), slots_(slots, Slot{external::RunLayout(sampleBytes), {}}) {}

  void Begin(unsigned slot, std::size_t) override {
    // A range's first record shares nothing: the range before it may be
    // another thread's.
    slots_[slot].layout.Break();
  }

  void Take(unsigned slot, const Record& record) override {
    Slot& at = slots_[slot];
    at.layout.Add(record, at.before.View());
    at.before.Hold(record);
  }

  void Finish(unsigned slot) override { slots_[slot].layout.MoveTo(writer_.Records()); }

 private:
  struct Slot {
    external::RunLayout layout;
    HeldRecord before;  // the range's last record
  };

  RunFileWriter& writer_;
  std::vector<Slot> slots_;
};

}  // namespace

unsigned BatchSize(unsigned wanted, bool compressed) {
  const unsigned perSource = compressed ? 2 : 1;
  const unsigned left = DescriptorsLeft();
  // With 20 descriptors left and compressed runs, (20 - 8) / 2 allows 6 runs. Never below 2, since
  // merging one run into one would keep MergeBatches looping forever.
  return std::max(2u, std::min(wanted, left > 8 ? (left - 8) / perSource : 2));
}

std::uint64_t SampleBytes(std::uint64_t budget, unsigned threads, unsigned batch) {
  // For 96 MiB, 4 threads and a batch of 16, the range target is 8 MiB and the result 8 MiB / 64 =
  // 128 KiB.
  return std::clamp<std::uint64_t>(RangeTarget(budget, threads) / (4 * batch), 1 << 10, 1 << 20);
}

void MergeBatches(std::deque<Run>& runs, unsigned batch, std::uint64_t sampleBytes, MergeRuns merge,
                  RunFolders& folders) {
  // Ten runs with a batch of 4 become 7, then 4, and the loop stops.
  while (runs.size() > batch) {
    merge.runs.clear();
    for (unsigned k = 0; k < batch; ++k) merge.runs.push_back(&runs[k]);
    Run merged = folders.NewRun();
    {
      RunFileWriter writer(merged, merge.compress);
      BatchSink sink(writer, std::max(merge.threads, 1u), sampleBytes);
      MergeInRanges(merge, PlanRangedMerge(merge, false), sink);
      writer.Finish();
      merged.samples = std::move(writer.Records().Samples());
      merged.size = writer.Records().Size();
    }
    // Only now, as merge.runs pointed at these runs while they were read.
    for (unsigned k = 0; k < batch; ++k) runs.pop_front();
    runs.push_back(std::move(merged));
  }
}

}  // namespace vesmarin::cli
