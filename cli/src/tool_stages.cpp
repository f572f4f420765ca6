#include "tool_stages.h"

#include <optional>
#include <string>
#include <vector>

#include "debug_output.h"
#include "early_checks.h"
#include "external/external_sort.h"
#include "keyed_runs.h"
#include "memory_budget.h"
#include "memory_sort.h"
#include "name_chunks.h"
#include "name_input.h"
#include "name_output.h"
#include "order_check.h"
#include "sort_job.h"
#include "system/output_file.h"
#include "system/system_io.h"
#include "system/temporary_files.h"

namespace vesmarin::cli {
namespace {

// Whether the input is read whole, not in chunks: --print-key works on the
// input whole; without -S, regular files that fit the budget.
bool ReadsWhole(const Options& options, const SortJob& job) {
  if (options.printKey || options.debug) return true;
  const std::optional<std::uint64_t> regular = RegularInputBytes(options.files);
  return !options.bufferSize && regular &&
         InMemoryNeed(*regular, *regular / 8, job.cost) <= job.budget;
}

// Reads the first chunk that fits the budget into `chunk`, the whole input
// when it all fits.
void ReadFirstChunk(const SortJob& job, ChunkReader& reader, NameChunk& chunk,
                    internal::WorkerPool& pool) {
  if (!reader.Next(chunk, job.budget, job.collation != nullptr, job.threads, &pool)) {
    chunk.names.emplace(SplitNames(chunk.input, job.separator, job.threads, &pool));
  }
}

OrderCheck CheckOf(const Options& options, const SortJob& job) {
  return OrderCheck(job.checkCompare, job.firstRaises, job.separator,
                    options.check == Check::kDiagnose, options.unique, options.reverse);
}

// --check over the input chunk by chunk, `chunk` holding the first.
ExitStatus CheckInChunks(const Options& options, const SortJob& job, ChunkReader& reader,
                         NameChunk& chunk) {
  OrderCheck check = CheckOf(options, job);
  bool ordered = check.Continue(chunk.input, chunk.names->View());
  while (ordered && reader.Next(chunk, job.budget, job.collation != nullptr, job.threads)) {
    ordered = check.Continue(chunk.input, chunk.names->View());
  }
  return ordered ? kExitSuccess : kExitOutOfOrder;
}

std::vector<std::string> TemporaryFolders(const Options& options) {
  return options.temporaryFolders.empty() ? DefaultTemporaryFolders() : options.temporaryFolders;
}

// The sort of input larger than the budget, through runs in temporary
// files, `chunk` holding the first chunk.
void SortByRuns(const Options& options, const SortJob& job, ChunkReader& reader, NameChunk& chunk,
                LongLines* longs, internal::WorkerPool& pool) {
  ExternalPlan plan;
  plan.collation = job.collation.get();
  plan.numbers = job.numbers;
  plan.reverse = options.reverse;
  plan.stable = job.stable;
  plan.unique = options.unique;
  plan.separator = job.separator;
  plan.lineEnd = job.lineEnd;
  plan.output = options.output;
  plan.threads = job.threads;
  plan.pool = &pool;
  plan.budget = job.budget;
  plan.folders = TemporaryFolders(options);
  plan.longs = longs;
  plan.batch = options.batchSize;
  plan.compress = options.compressProgram.value_or("");
  // With keys, the runs' records carry the lines' keys; the lines tie where
  // the keys are equal with -s or -u, and the first of each group in the
  // input is the one -u keeps, as the stable merge gives it. With -m, lines
  // whose records are equal keep their input order.
  KeyedRuns keyedRuns;
  if (job.keyed) {
    keyedRuns = {&*job.keyed, job.collation.get(), options.keys.size(), job.lastResort,
                 options.reverse};
    plan.keyed = &keyedRuns;
    plan.numbers = NumberLimit::kAnyLength;
    plan.stable = !job.lastResort || options.merge;
  }
  SortInRuns(plan, reader, chunk);
}

// Writes `text` to -o FILE or standard output. The output file is opened
// only now, after the sort, so that it may be one of the inputs.
template <class Write>
void WriteOutput(const Options& options, Write write) {
  std::optional<OutputFile> file;
  if (options.output) file.emplace(*options.output);
  write(file ? file->Fd() : system::kStandardOutput);
  if (file) file->Commit();
}

}  // namespace

ExitStatus RunStages(const Options& options, const Reporter& report) {
  const SortJob job(options);
  if (options.debug) {
    for (const std::string& warning :
         DebugWarnings(options, job.numberFormat, job.collationLocale)) {
      report(warning);
    }
  }
  CheckInputsAndOutput(options);
  // The threads of every phase, started when the first phase asks for more
  // than one (never for a short input), parked between phases. Where the
  // runs in temporary files read the next chunk while the one before is
  // written, that reading starts threads of its own.
  internal::WorkerPool pool(job.threads);
  NameChunk chunk;
  if (ReadsWhole(options, job)) {
    ReadInputs(options.files, job.separator, chunk.input, job.threads, &pool);
    chunk.names.emplace(SplitNames(chunk.input, job.separator, job.threads, &pool));
  } else {
    ChunkReader reader(options.files, job.separator, job.cost);
    // Lines too long for the budget are kept in files of their own in the
    // natural order of whole lines; elsewhere they are held whole.
    std::optional<LongLines> longs;
    if (options.check == Check::kNone && !options.printKey && !job.collation &&
        (!job.keyed || job.numbers == NumberLimit::kAnyLength)) {
      longs.emplace(TemporaryFolders(options), options.compressProgram.value_or(""));
      if (job.keyed) longs->ByKeys(&*job.keyed, job.lastResort);
      reader.SendLongLines(&*longs);
    }
    ReadFirstChunk(job, reader, chunk, pool);
    if (!reader.Done() || reader.SentLongLines()) {
      if (options.check != Check::kNone) return CheckInChunks(options, job, reader, chunk);
      SortByRuns(options, job, reader, chunk, longs ? &*longs : nullptr, pool);
      return kExitSuccess;
    }
  }
  if (options.check != Check::kNone) {
    return CheckOf(options, job).Continue(chunk.input, chunk.names->View()) ? kExitSuccess
                                                                            : kExitOutOfOrder;
  }
  if (options.printKey) {
    const std::string keys = PrintedKeys(job, chunk);
    WriteOutput(options, [&](int fd) { WriteAll(fd, keys); });
    return kExitSuccess;
  }
  const std::vector<std::uint32_t> order = SortInMemory(job, options, chunk, &pool);
  if (options.debug) {
    WriteAll(system::kStandardOutput,
             DebugLines(chunk.names->View(), order, options, job.numberFormat, job.lastResort));
    return kExitSuccess;
  }
  WriteOutput(options, [&](int fd) {
    WriteNames(chunk.names->View(), order, job.lineEnd, fd, job.threads, &pool);
  });
  return kExitSuccess;
}

}  // namespace vesmarin::cli
