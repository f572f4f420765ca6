#include "external/ranged_merge.h"

#include <algorithm>
#include <memory>

#include "memory_budget.h"

namespace vesmarin::cli {
namespace {

// The runs' files, read through the compress program where one is named
// (then as one range, from the start).
class RunFileOpener : public external::RunOpener {
 public:
  explicit RunFileOpener(const MergeRuns& merge) : merge_(merge) {}

  std::unique_ptr<external::RecordSource> Open(std::size_t run, std::uint64_t offset,
                                               std::size_t buffer) override {
    const Run& at = *merge_.runs[run];
    return external::ReadRun(
        std::make_unique<RunFileSource>(at.file, at.folder, merge_.compress, offset), buffer);
  }

 private:
  const MergeRuns& merge_;
};

// The library's view of `merge`, its readers opened by `opener`.
external::RunsToMerge RunsOf(const MergeRuns& merge, RunFileOpener& opener, unsigned threads) {
  external::RunsToMerge runs;
  for (const Run* run : merge.runs) runs.samples.push_back(run->samples);
  runs.order = merge.order;
  runs.opener = &opener;
  const std::uint64_t count = merge.runs.size();
  runs.rangeBuffer = static_cast<std::size_t>(std::clamp<std::uint64_t>(
      merge.budget / (4 * std::max(threads, 1u) * count), 16 << 10, 1 << 20));
  runs.wholeBuffer = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(merge.budget / (count + 1), 64 << 10, 4 << 20));
  return runs;
}

}  // namespace

std::uint64_t RangeTarget(std::uint64_t budget, unsigned threads) {
  return std::clamp<std::uint64_t>(budget / (3 * std::max(threads, 1u)), 16 << 10, 32 << 20);
}

external::RangePlan PlanRangedMerge(const MergeRuns& merge, bool wholeGroups) {
  const unsigned left = DescriptorsLeft();
  auto threads = static_cast<unsigned>(std::clamp<std::size_t>(
      left > 8 ? (left - 8) / merge.runs.size() : 1, 1, std::max(merge.threads, 1u)));
  if (!merge.compress.empty()) threads = 1;
  std::vector<external::RunSamples> samples;
  if (threads > 1) {
    for (const Run* run : merge.runs) samples.push_back(run->Samples());
  }
  return external::PlanMerge(samples, threads, RangeTarget(merge.budget, merge.threads),
                             wholeGroups, merge.order);
}

void MergeInRanges(const MergeRuns& merge, const external::RangePlan& plan, MergeSink& sink) {
  RunFileOpener opener(merge);
  external::MergeInRanges(RunsOf(merge, opener, plan.threads), plan, sink);
}

void MergeAll(const MergeRuns& merge, const std::function<void(const external::Record&)>& sink) {
  RunFileOpener opener(merge);
  external::MergeAll(RunsOf(merge, opener, 1), sink);
}

}  // namespace vesmarin::cli
