// vesmarin-sort: sorts file names, one a line, into the natural order (the
// first number in each name counts by its value) or the collation order of
// the user's locale, letter case ignored, as the window program does.
//
// Its exit statuses are in exit_status.h; on an error nothing is written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "debug_output.h"
#include "early_checks.h"
#include "exit_status.h"
#include "external/external_sort.h"
#include "file_name_quoting.h"
#include "files0_from.h"
#include "keyed_runs.h"
#include "memory_budget.h"
#include "memory_plan.h"
#include "memory_sort.h"
#include "name_chunks.h"
#include "name_input.h"
#include "name_output.h"
#include "option_table.h"
#include "options.h"
#include "order_check.h"
#include "sort_job.h"
#include "system/output_file.h"
#include "system/system_io.h"
#include "system/temporary_files.h"
#include "vesmarin/exceptions.h"

namespace {

using namespace vesmarin;
using namespace vesmarin::cli;

constexpr const char* kVersion =
    "vesmarin-sort (Vesmarin) " VESMARIN_VERSION "\n" VESMARIN_COPYRIGHT
    ".\n"
    "License MIT.\n";

void Report(const std::string& message) {
  std::fprintf(stderr, "vesmarin-sort: %s\n", message.c_str());
}

// A usage error's message; what getopt itself refuses also points to --help,
// as GNU sort's do.
void ReportUsage(const UsageError& error) {
  Report(error.Message());
  if (dynamic_cast<const OptionError*>(&error) != nullptr) {
    std::fprintf(stderr, "Try 'vesmarin-sort --help' for more information.\n");
  }
}

// The output as GNU sort's messages name it.
std::string OutputName(const Options& options) {
  return options.output ? QuotedFileName(*options.output) : "'standard output'";
}

// Ends the process once the output is written: the system takes back its
// memory at once. Standard output is written unbuffered, so nothing is lost.
[[noreturn]] void Finish() {
  std::fflush(stderr);
  std::_Exit(kExitSuccess);
}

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
void ReadFirstChunk(const SortJob& job, ChunkReader& reader, NameChunk& chunk) {
  if (!reader.Next(chunk, job.budget, job.collation != nullptr, job.threads)) {
    chunk.names.emplace(SplitNames(chunk.input, job.separator, job.threads));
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
// files, `chunk` holding the first chunk; ends the process when written.
[[noreturn]] void SortByRuns(const Options& options, const SortJob& job, ChunkReader& reader,
                             NameChunk& chunk, LongLines* longs) {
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
  if (longs != nullptr) longs->Remove();  // Finish ends the process
  Finish();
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

// The input read whole, or in chunks that fit the budget; when the first
// chunk is not the whole input, the sort goes through runs.
ExitStatus Run(const Options& options) {
  if (options.help || options.version) {
    WriteAll(system::kStandardOutput, options.help ? HelpText() : kVersion);
    return kExitSuccess;
  }
  const SortJob job(options);
  if (options.debug) {
    for (const std::string& warning :
         DebugWarnings(options, job.numberFormat, job.collationLocale)) {
      Report(warning);
    }
  }
  CheckInputsAndOutput(options);
  NameChunk chunk;
  if (ReadsWhole(options, job)) {
    ReadInputs(options.files, job.separator, chunk.input, job.threads);
    chunk.names.emplace(SplitNames(chunk.input, job.separator, job.threads));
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
    ReadFirstChunk(job, reader, chunk);
    if (!reader.Done() || reader.SentLongLines()) {
      if (options.check != Check::kNone) return CheckInChunks(options, job, reader, chunk);
      SortByRuns(options, job, reader, chunk, longs ? &*longs : nullptr);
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
  const std::vector<std::uint32_t> order = SortInMemory(job, options, chunk);
  if (options.debug) {
    WriteAll(system::kStandardOutput,
             DebugLines(chunk.names->View(), order, options, job.numberFormat, job.lastResort));
    Finish();
  }
  WriteOutput(options, [&](int fd) {
    WriteNames(chunk.names->View(), order, job.lineEnd, fd, job.threads);
  });
  Finish();
}

// The whole run on the command line in UTF-8, the program's name first.
ExitStatus Main(std::span<char* const> arguments) {
  system::PrepareStandardStreams();
  Options options;
  try {
    options = ParseOptions(arguments);
  } catch (const UsageError& error) {
    ReportUsage(error);
    return kExitFailure;
  }
  try {
    if (!options.help && !options.version) ResolveInputs(options);
    return Run(options);
  } catch (const WriteFailure& failure) {
    // Every object of the run is gone: its temporary files are removed. A
    // reader that went away ends the tool by SIGPIPE, as it ends GNU sort;
    // on Windows it is a write error.
    if (failure.Error() == EPIPE) EndByClosedPipe();
    Report("write failed: " + OutputName(options) + ": " + std::strerror(failure.Error()));
    return kExitFailure;
  } catch (const UsageError& error) {
    ReportUsage(error);
    return kExitFailure;
  } catch (const EConvertError& error) {
    Report(error.Message());
    return kExitNumberTooLarge;
  } catch (const Exception& error) {
    Report(error.Message());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    Report(OutOfMemoryMessage());
    return kExitFailure;
  }
}

}  // namespace

#ifdef _WIN32
// Windows passes the command line in UTF-16; file names reach the tool, and
// its messages, in UTF-8.
int wmain(int argc, wchar_t** argv) {
  PrepareTemporaryFiles();
  std::vector<std::string> arguments;
  try {
    arguments =
        system::Utf8Arguments(std::span<wchar_t* const>(argv, static_cast<std::size_t>(argc)));
  } catch (const std::bad_alloc&) {
    Report("out of memory");
    return kExitFailure;
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return Main(std::span<char* const>(pointers.data(), arguments.size()));
}
#else
int main(int argc, char** argv) {
  // A closed pipe shows as EPIPE from write, which ends the tool by SIGPIPE
  // once its temporary files are removed; the signals that end it remove
  // them first too.
  PrepareTemporaryFiles();
  return Main(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
}
#endif
