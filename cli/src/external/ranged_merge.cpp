#include "external/ranged_merge.h"

#include <algorithm>
#include <memory>

#include "memory_budget.h"
#include "vesmarin/internal/crew.h"

namespace vesmarin::cli {
namespace {

// Records a merge on one thread takes between two calls of Finish.
constexpr std::uint64_t kFinishEvery = 128;

// The readers of every run, for one merge.
struct Readers {
  std::vector<std::unique_ptr<RunFileReader>> files;
  std::vector<std::unique_ptr<external::BoundedSource>> bounded;
  std::vector<external::RecordSource*> sources;
};

// One range of `plan` merged into `slot` of `sink`.
void MergeRange(const MergeRuns& merge, const external::RangePlan& plan, std::size_t range,
                std::size_t buffer, unsigned slot, MergeSink& sink) {
  const std::vector<external::Bound>& bounds = plan.bounds;
  const external::Bound* from = range > 0 ? &bounds[range - 1] : nullptr;
  const external::Bound* to = range < bounds.size() ? &bounds[range] : nullptr;
  Readers readers;
  for (const Run* run : merge.runs) {
    const std::uint64_t offset =
        from != nullptr ? external::StartOf(run->samples, *from, merge.order) : 0;
    readers.files.push_back(std::make_unique<RunFileReader>(*run, "", buffer, offset));
    readers.bounded.push_back(std::make_unique<external::BoundedSource>(
        readers.files.back()->Records(), from, to, merge.order));
    readers.sources.push_back(readers.bounded.back().get());
  }
  sink.Begin(slot, range);
  external::MergeSources(readers.sources, merge.order,
                         [&](const external::Record& record) { sink.Take(slot, record); });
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
  const unsigned threads = plan.threads;
  if (threads == 1) {
    std::uint64_t count = 0;
    sink.Begin(0, 0);
    MergeAll(merge, [&](const external::Record& record) {
      sink.Take(0, record);
      if (++count % kFinishEvery == 0) sink.Finish(0);
    });
    sink.Finish(0);
    return;
  }
  const std::size_t count = plan.bounds.size() + 1;
  const std::size_t buffer = static_cast<std::size_t>(std::clamp<std::uint64_t>(
      merge.budget / (4 * threads * merge.runs.size()), 16 << 10, 1 << 20));
  for (std::size_t first = 0; first < count; first += threads) {
    const auto round = static_cast<unsigned>(std::min<std::size_t>(threads, count - first));
    internal::RunSlices(
        round, [&](unsigned slot) { MergeRange(merge, plan, first + slot, buffer, slot, sink); });
    for (unsigned slot = 0; slot < round; ++slot) sink.Finish(slot);
  }
}

void MergeAll(const MergeRuns& merge, const std::function<void(const external::Record&)>& sink) {
  const std::size_t buffer = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(merge.budget / (merge.runs.size() + 1), 64 << 10, 4 << 20));
  std::vector<std::unique_ptr<RunFileReader>> readers;
  std::vector<external::RecordSource*> sources;
  for (const Run* run : merge.runs) {
    readers.push_back(std::make_unique<RunFileReader>(*run, merge.compress, buffer));
    sources.push_back(&readers.back()->Records());
  }
  external::MergeSources(sources, merge.order, sink);
}

}  // namespace vesmarin::cli
