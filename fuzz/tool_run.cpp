/*
 * Runs the sorting tool as a function call, so that a fuzz target can compare status, output and
 * message without starting a process. RunTool builds a command line, parses it, runs the stages
 * and turns exceptions into a ToolRun. Its output passes through a fixed path in the scratch
 * folder, so runs must not overlap.
 */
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
#include "fuzz_check.h"
#include "options.h"
#include "tool_stages.h"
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
    // mkdtemp overwrites the six X's in place, so pattern holds the real folder name only after
    // the call.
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

// A file that cannot be opened gives an empty string, the same as an empty file.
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
  // Closing flushes the buffer, so the check below also sees a write error that appears only then.
  file.close();
  Check(!file.fail(), "cannot write " + path);
  return path;
}

ToolRun RunTool(const std::vector<std::string>& arguments, bool output) {
  const std::string outputPath = ScratchFolder() + "/output";
  std::vector<std::string> line{"vesmarin-sort", "-T", ScratchFolder()};
  if (output) line.insert(line.end(), {"-o", outputPath});
  line.insert(line.end(), arguments.begin(), arguments.end());
  // The pointers refer into line's strings, so line must be complete by now and stay unchanged
  // until parsing ends.
  std::vector<char*> pointers;
  for (std::string& argument : line) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  ToolRun run;
  try {
    const Options options = ParseOptions(std::span<char* const>(pointers.data(), line.size()));
    // --debug's warnings are no result the targets check.
    run.status = RunStages(options, [](const std::string&) {});
  } catch (const EConvertError& error) {
    run = {kExitNumberTooLarge, {}, error.Message()};
  } catch (const Exception& error) {  // UsageError among them
    run = {kExitFailure, {}, error.Message()};
  } catch (const std::bad_alloc&) {
    run = {kExitFailure, {}, "out of memory"};
  }
  // Also done after an error, so that no partial output is left for the next run.
  if (output) run.output = ReadAndRemove(outputPath);
  return run;
}

}  // namespace vesmarin::fuzz
