#include "tool_stages.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "debug_output.h"
#include "early_checks.h"
#include "external/external_sort.h"
#include "input_again.h"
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

// Reads the first chunk that fits `budget` into `chunk`, the whole input
// when it all fits.
void ReadFirstChunk(const SortJob& job, std::uint64_t budget, ChunkReader& reader, NameChunk& chunk,
                    internal::WorkerPool& pool) {
  if (!reader.Next(chunk, budget, job.collation != nullptr, job.threads, &pool)) {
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

// Lines too long for the budget are kept in files of their own in the
// natural order (of whole lines, or by keys with any length of numbers) and
// in the collation order of whole lines in UTF-8; elsewhere they are held
// whole.
void SendLongLines(const Options& options, const SortJob& job, ChunkReader& reader,
                   std::optional<LongLines>& longs) {
  if (options.check == Check::kNone && !options.printKey &&
      (job.collation ? !job.keyed && job.collation->ReadsLongTexts()
                     : !job.keyed || job.numbers == NumberLimit::kAnyLength)) {
    longs.emplace(TemporaryFolders(options), options.compressProgram.value_or(""));
    if (job.keyed) longs->ByKeys(&*job.keyed, job.lastResort);
    if (job.collation) longs->ByCollation(*job.collation);
    reader.SendLongLines(&*longs);
  }
}

// The sort of input larger than `budget`, through runs in temporary files,
// `chunk` holding the first chunk.
void SortByRuns(const Options& options, const SortJob& job, std::uint64_t budget,
                ChunkReader& reader, NameChunk& chunk, LongLines* longs,
                internal::WorkerPool& pool) {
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
  plan.budget = budget;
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

// The input sorted again from `again` through runs within `budget`.
// Memory that runs out there too ends the tool with the one line.
void SortInRunsWithin(const Options& options, const SortJob& job, const InputAgain& again,
                      std::uint64_t budget, internal::WorkerPool& pool) {
  ChunkReader reader(again.paths, job.separator, job.cost, again.shown);
  std::optional<LongLines> longs;
  SendLongLines(options, job, reader, longs);
  NameChunk first;
  ReadFirstChunk(job, budget, reader, first, pool);
  SortByRuns(options, job, budget, reader, first, longs ? &*longs : nullptr, pool);
}

// A sort in memory that ran out of memory, done again through runs in
// temporary files: the input read again (input_again.h) in chunks of a lower
// budget, below half of what sorting it in memory needs and a quarter of what
// the process may take once the sort's memory is freed, so that it is cut
// into runs.
void SortAgainInRuns(const Options& options, const SortJob& job, NameChunk& chunk,
                     internal::WorkerPool& pool) {
  const std::uint64_t need = InMemoryNeed(chunk.input.bytes.Size(),
                                          chunk.names ? chunk.names->View().size() : 0, job.cost);
  chunk.names.reset();
  const InputAgain again = KeepForReadingAgain(chunk.input, TemporaryFolders(options));
  SortInRunsWithin(
      options, job, again,
      std::max(std::min({job.budget / 2, need / 2, MemoryAllowance() / 4}), kMinimumBudget), pool);
}

// Memory that runs out while the input is read for a sort (the budget, -S,
// larger than the limits allow): where every input is a regular file named
// on the command line, none of it consumed for good, the sort goes through
// runs within a quarter of what the process may take once the bytes read
// are freed, and true; false for any other input, or a check, --print-key
// or --debug, which then end with the one line.
bool ReadAgainInRuns(const Options& options, const SortJob& job, NameChunk& chunk,
                     internal::WorkerPool& pool) {
  if (options.check != Check::kNone || options.printKey || options.debug || options.files.empty()) {
    return false;
  }
  for (const std::string& file : options.files) {
    if (file == "-" || !RegularInputBytes({file})) return false;
  }
  chunk.names.reset();
  chunk.input.files.clear();
  chunk.input.bytes.Release();
  const InputAgain again{options.files, options.files, {}};
  SortInRunsWithin(options, job, again,
                   std::max(std::min(job.budget / 2, MemoryAllowance() / 4), kMinimumBudget), pool);
  return true;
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
    try {
      ReadInputs(options.files, job.separator, chunk.input, job.threads, &pool);
      chunk.names.emplace(SplitNames(chunk.input, job.separator, job.threads, &pool));
    } catch (const std::bad_alloc&) {
      if (!ReadAgainInRuns(options, job, chunk, pool)) throw;
      return kExitSuccess;
    }
  } else {
    ChunkReader reader(options.files, job.separator, job.cost);
    std::optional<LongLines> longs;
    SendLongLines(options, job, reader, longs);
    try {
      ReadFirstChunk(job, job.budget, reader, chunk, pool);
    } catch (const std::bad_alloc&) {
      if (!ReadAgainInRuns(options, job, chunk, pool)) throw;
      return kExitSuccess;
    }
    if (!reader.Done() || reader.SentLongLines()) {
      if (options.check != Check::kNone) return CheckInChunks(options, job, reader, chunk);
      SortByRuns(options, job, job.budget, reader, chunk, longs ? &*longs : nullptr, pool);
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
  std::vector<std::uint32_t> order;
  try {
    order = SortInMemory(job, options, chunk, &pool);
  } catch (const std::bad_alloc&) {
    if (options.debug) throw;  // its annotations come from the sort in memory alone
    SortAgainInRuns(options, job, chunk, pool);
    return kExitSuccess;
  }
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
