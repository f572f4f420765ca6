/*
 * Cuts a merge of sorted runs into ranges of about `target` bytes, going by samples of each run
 * instead of its records. PlanRanges weighs the samples, sorts those of all runs together and
 * picks bounds among them; PlanMerge leaves the plan without bounds for one thread. StartOf later
 * turns a bound into the offset from which a run is read.
 */
#include "vesmarin/external/range_plan.h"

#include <algorithm>

namespace vesmarin::external {

std::vector<Bound> PlanRanges(std::span<const RunSamples> runs, std::uint64_t target,
                              const RecordOrder& order) {
  struct Weighed {
    const Sample* sample;
    std::uint64_t bytes;  // to the run's next sample
  };
  std::vector<Weighed> all;
  std::uint64_t total = 0;
  for (const RunSamples& run : runs) {
    for (std::size_t k = 0; k < run.samples.size(); ++k) {
      const std::uint64_t next = k + 1 < run.samples.size() ? run.samples[k + 1].offset : run.size;
      all.push_back({&run.samples[k], next - run.samples[k].offset});
      total += next - run.samples[k].offset;
    }
  }
  std::sort(all.begin(), all.end(), [&order](const Weighed& a, const Weighed& b) {
    return order.Before({a.sample->key, {}, a.sample->position},
                        {b.sample->key, {}, b.sample->position});
  });
  std::vector<Bound> bounds;
  std::uint64_t sum = 0;
  for (const Weighed& weighed : all) {
    // With a target of 100 and five samples of 60 bytes, bounds fall at the sums 120 and 240. The
    // second test keeps the last range from being shorter than half a target.
    if (sum >= target * (bounds.size() + 1) && total - sum >= target / 2) {
      bounds.push_back({weighed.sample->key, weighed.sample->position});
    }
    sum += weighed.bytes;
  }
  return bounds;
}

RangePlan PlanMerge(std::span<const RunSamples> runs, unsigned threads, std::uint64_t target,
                    bool wholeGroups, const RecordOrder& order) {
  RangePlan plan;
  plan.threads = std::max(threads, 1u);
  if (plan.threads == 1) return plan;
  plan.bounds = PlanRanges(runs, target, order);
  if (wholeGroups) {
    // Position 0 puts the bound ahead of its whole key, so records with equal keys stay in one
    // range.
    for (Bound& bound : plan.bounds) bound.position = 0;
  }
  return plan;
}

std::uint64_t StartOf(std::span<const Sample> run, const Bound& bound, const RecordOrder& order) {
  const auto after =
      std::upper_bound(run.begin(), run.end(), bound, [&order](const Bound& at, const Sample& s) {
        return order.Before(at.View(), {s.key, {}, s.position});
      });
  // Steps back to the last sample at or before the bound. The records between the two are still
  // read, and BoundedSource drops them.
  return after == run.begin() ? 0 : (after - 1)->offset;
}

}  // namespace vesmarin::external
