#include "external/ranged_merge.h"

#include <algorithm>
#include <memory>

#include "external/run_spans.h"
#include "memory_budget.h"
#include "vesmarin/internal/crew.h"

namespace vesmarin::cli {
namespace {

// The runs' files, read through the compress program where one is named
// (then from the start, as one range).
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

// Compressed runs on several threads: each run read once through its
// program, the bytes a round of ranges reads held in memory.
class RunSpanOpener : public external::RunOpener {
 public:
  explicit RunSpanOpener(const MergeRuns& merge) : merge_(merge) {
    for (const Run* run : merge.runs)
      spans_.push_back(std::make_unique<RunSpan>(*run, merge.compress));
  }

  void BeginRound(const external::Bound* from, const external::Bound* to) override {
    // The programs decompress side by side.
    internal::RunSlices(merge_.pool, static_cast<unsigned>(spans_.size()), [&](unsigned k) {
      spans_[k]->Hold(spans_[k]->Start(from, merge_.order), spans_[k]->End(to, merge_.order));
    });
  }

  std::unique_ptr<external::RecordSource> Open(std::size_t run, std::uint64_t offset,
                                               std::size_t buffer) override {
    return external::ReadRun(std::make_unique<SpanSource>(*spans_[run], offset), buffer);
  }

 private:
  const MergeRuns& merge_;
  std::vector<std::unique_ptr<RunSpan>> spans_;
};

// The library's view of `merge`, its readers opened by `opener`.
external::RunsToMerge RunsOf(const MergeRuns& merge, external::RunOpener& opener,
                             unsigned threads) {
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
  // Each range reads every plain run through a descriptor of its own;
  // compressed runs are read once, through the descriptors of their batch.
  const unsigned left = DescriptorsLeft();
  const std::size_t most = !merge.compress.empty() ? merge.threads
                           : left > 8              ? (left - 8) / merge.runs.size()
                                                   : 1;
  const auto threads =
      static_cast<unsigned>(std::clamp<std::size_t>(most, 1, std::max(merge.threads, 1u)));
  std::vector<external::RunSamples> samples;
  if (threads > 1) {
    for (const Run* run : merge.runs) samples.push_back(run->Samples());
  }
  external::RangePlan plan = external::PlanMerge(
      samples, threads, RangeTarget(merge.budget, merge.threads), wholeGroups, merge.order);
  plan.pool = merge.pool;
  return plan;
}

void MergeInRanges(const MergeRuns& merge, const external::RangePlan& plan, MergeSink& sink) {
  if (plan.threads > 1 && !merge.compress.empty()) {
    RunSpanOpener opener(merge);
    external::MergeInRanges(RunsOf(merge, opener, plan.threads), plan, sink);
    return;
  }
  RunFileOpener opener(merge);
  external::MergeInRanges(RunsOf(merge, opener, plan.threads), plan, sink);
}

void MergeAll(const MergeRuns& merge, const std::function<void(const external::Record&)>& sink) {
  RunFileOpener opener(merge);
  external::MergeAll(RunsOf(merge, opener, 1), sink);
}

}  // namespace vesmarin::cli
