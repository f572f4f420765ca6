#include "tool_run.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <span>

#include "cli_errors.h"
#include "exit_status.h"
#include "external/external_sort.h"
#include "fuzz_check.h"
#include "keyed_runs.h"
#include "memory_budget.h"
#include "memory_sort.h"
#include "name_chunks.h"
#include "name_input.h"
#include "name_output.h"
#include "options.h"
#include "order_check.h"
#include "sort_job.h"
#include "system/output_file.h"
#include "vesmarin/exceptions.h"

namespace vesmarin::fuzz {
namespace {

using namespace vesmarin::cli;

// Removes the folder when the process exits normally (libFuzzer's end of a
// timed run); a crash leaves it for the one who looks into it.
struct Folder {
  std::string path;
  Folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vesmarin-fuzz-XXXXXX";
    Check(::mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder in " + pattern);
    path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

bool ReadsWhole(const Options& options, const SortJob& job) {
  if (options.printKey || (!options.keys.empty() && options.merge && options.reverse)) return true;
  const std::optional<std::uint64_t> regular = RegularInputBytes(options.files);
  return !options.bufferSize && regular &&
         InMemoryNeed(*regular, *regular / 8, job.cost) <= job.budget;
}

OrderCheck CheckOf(const Options& options, const SortJob& job) {
  return OrderCheck(job.checkCompare, job.firstRaises, job.separator,
                    options.check == Check::kDiagnose, options.unique, options.reverse);
}

void SortByRuns(const Options& options, const SortJob& job, ChunkReader& reader, NameChunk& chunk) {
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
  plan.folders = options.temporaryFolders;
  plan.batch = options.batchSize;
  plan.compress = options.compressProgram.value_or("");
  KeyedRuns keyedRuns;
  if (job.keyed) {
    keyedRuns = {&*job.keyed, job.collation.get(), options.keys.size(), job.lastResort,
                 options.reverse};
    plan.keyed = &keyedRuns;
    plan.numbers = NumberLimit::kAnyLength;
    plan.stable = !job.lastResort;
  }
  SortInRuns(plan, reader, chunk);
}

template <class Write>
void WriteOutput(const Options& options, Write write) {
  Check(options.output.has_value(), "a sort run without -o");
  OutputFile file(*options.output);
  write(file.Fd());
  file.Commit();
}

// The stages of the tool's main function, in the same order.
int Stages(const Options& options) {
  if (options.help || options.version) return kExitSuccess;
  const SortJob job(options);
  NameChunk chunk;
  if (ReadsWhole(options, job)) {
    ReadInputs(options.files, job.separator, chunk.input, job.threads);
    chunk.names.emplace(SplitNames(chunk.input, job.separator, job.threads));
  } else {
    ChunkReader reader(options.files, job.separator, job.cost);
    if (!reader.Next(chunk, job.budget, job.collation != nullptr, job.threads)) {
      chunk.names.emplace(SplitNames(chunk.input, job.separator, job.threads));
    }
    if (!reader.Done()) {
      if (options.check != Check::kNone) {
        OrderCheck check = CheckOf(options, job);
        bool ordered = check.Continue(chunk.input, chunk.names->View());
        while (ordered && reader.Next(chunk, job.budget, job.collation != nullptr, job.threads)) {
          ordered = check.Continue(chunk.input, chunk.names->View());
        }
        return ordered ? kExitSuccess : kExitOutOfOrder;
      }
      SortByRuns(options, job, reader, chunk);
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
  const std::vector<std::uint32_t> order = SortInMemory(job, options, chunk);
  WriteOutput(options, [&](int fd) {
    WriteNames(chunk.names->View(), order, job.lineEnd, fd, job.threads);
  });
  return kExitSuccess;
}

std::string ReadAndRemove(const std::string& path) {
  std::string bytes;
  {
    std::ifstream file(path, std::ios::binary);
    if (file) bytes.assign(std::istreambuf_iterator<char>(file), {});
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return bytes;
}

}  // namespace

const std::string& ScratchFolder() {
  static const Folder folder;
  return folder.path;
}

std::string ScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchFolder() + "/" + name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  Check(!file.fail(), "cannot write " + path);
  return path;
}

ToolRun RunTool(const std::vector<std::string>& arguments, bool output) {
  const std::string outputPath = ScratchFolder() + "/output";
  std::vector<std::string> line{"vesmarin-sort", "-T", ScratchFolder()};
  if (output) line.insert(line.end(), {"-o", outputPath});
  line.insert(line.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : line) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  ToolRun run;
  try {
    const Options options = ParseOptions(std::span<char* const>(pointers.data(), line.size()));
    run.status = Stages(options);
  } catch (const OutputClosed&) {
    run.status = kExitSuccess;
  } catch (const EConvertError& error) {
    run = {kExitNumberTooLarge, {}, error.Message()};
  } catch (const Exception& error) {  // UsageError among them
    run = {kExitFailure, {}, error.Message()};
  } catch (const std::bad_alloc&) {
    run = {kExitFailure, {}, "out of memory"};
  }
  if (output) run.output = ReadAndRemove(outputPath);
  return run;
}

}  // namespace vesmarin::fuzz
