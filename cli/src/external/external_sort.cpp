#include "external/external_sort.h"

#include "external/make_runs.h"
#include "external/merge_batches.h"
#include "external/name_writer.h"
#include "external/number_error.h"
#include "external/ranged_merge.h"
#include "external/write_exact.h"
#include "external/write_stable.h"

namespace vesmarin::cli {

void SortInRuns(const ExternalPlan& plan, ChunkReader& reader, NameChunk& first) {
  const unsigned batch = BatchSize(plan.batch, !plan.compress.empty());
  const std::uint64_t sampleBytes = SampleBytes(plan.budget, plan.threads, batch);
  RunFolders folders(plan.folders);

  // The input sorted a chunk at a time, each chunk written as a run.
  RunMaking making{plan.collation, plan.numbers, plan.reverse,  plan.threads,
                   plan.budget,    plan.keyed,   plan.compress, sampleBytes};
  making.pool = plan.pool;
  MadeRuns made = MakeRuns(making, reader, first, folders);
  if (plan.longs != nullptr) {
    for (Run& run : plan.longs->TakeRuns()) made.runs.push_back(std::move(run));
    made.overflow = made.overflow || !plan.longs->NumbersFit();
  }

  // Merged a batch at a time until one merge takes what is left.
  MergeRuns merge{{},
                  external::RecordOrder(plan.reverse, plan.longs),
                  plan.compress,
                  plan.budget,
                  plan.threads,
                  plan.longs,
                  plan.pool};
  MergeBatches(made.runs, batch, sampleBytes, merge, folders);
  for (Run& run : made.runs) merge.runs.push_back(&run);

  // A number too large in the natural order: the sort in memory reports one.
  if (made.overflow && plan.numbers == NumberLimit::kInt32) {
    RaiseFirstError(merge, reader.Count(), reader.Starts());
  }

  // The last merge written out.
  const NameTarget target{&plan.output, plan.lineEnd, plan.unique, plan.longs};
  if (plan.stable) {
    WriteStable(merge, target);
  } else {
    WriteExact(merge, target, reader.Count(), folders);
  }
}

}  // namespace vesmarin::cli
