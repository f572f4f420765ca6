// The external sort (-S 16K: runs in temporary files, merged in batches)
// against the sort of the whole input in memory, through the tool's own
// stages (tool_run.h), on the input's names multiplied to 1,000 to 6,100
// (expanded_names.h), far more than 16K holds. The first two input bytes
// choose the options: -r, -u, -s, -z, the collation order and its locale,
// --any-length, a key (-k, -t), the threads, the merge's batch size and now
// and then a compress program; the rest are the base names, one a line.
// Both give the same exit status, the same message and the same bytes, and
// no temporary file stays behind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "expanded_names.h"
#include "fuzz_check.h"
#include "tool_run.h"

namespace vesmarin::fuzz {
namespace {

constexpr std::array<const char*, 4> kLocales{"en_US", "de_DE", "sv_SE", "ja_JP"};
// Keys of one field, of a field to the end, from a character on, reversed,
// of two fields, and the separator, if any, after a space.
constexpr std::array<const char*, 8> kKeys{"2",  "1,1", "2.2",   "1.2,1.3",
                                           "2r", "2b",  "1,2 ,", "2,2 a"};

std::vector<std::string> OptionsOf(std::uint8_t first, std::uint8_t second) {
  std::vector<std::string> options;
  if (first & 1) options.push_back("-r");
  if (first & 2) options.push_back("-u");
  if (first & 4) options.push_back("-s");
  if (first & 8) options.push_back("-z");
  if (first & 16) {
    options.push_back("--order=collation");
    options.push_back(std::string("--locale=") + kLocales[(second >> 4) % kLocales.size()]);
  } else if (first & 32) {
    options.push_back("--any-length");
  }
  if (first & 64) {
    const std::string_view key = kKeys[(second >> 5) % kKeys.size()];
    const std::size_t space = key.find(' ');
    options.push_back("-k" + std::string(key.substr(0, space)));
    if (space != std::string_view::npos)
      options.push_back("-t" + std::string(key.substr(space + 1)));
  }
  options.push_back("--parallel=" + std::to_string(1 + second % 4));
  options.push_back("--batch-size=" + std::to_string(2 + (second >> 2) % 4));
  if ((first & 128) && (second & 8)) options.push_back("--compress-program=gzip");
  return options;
}

std::string Joined(const std::vector<std::string>& options) {
  std::string text;
  for (const std::string& option : options) text += " " + option;
  return text;
}

void CheckNoFileLeft(const std::string& input) {
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder())) {
    Check(entry.path() == input, "a file left behind: " + entry.path().string());
  }
}

void CheckExternalSort(const std::vector<std::string>& names,
                       const std::vector<std::string>& options, bool nul) {
  std::string text;
  for (const std::string& name : names) text += name + (nul ? '\0' : '\n');
  const std::string input = ScratchFile("input", text);
  std::vector<std::string> inMemory = options;
  inMemory.push_back(input);
  std::vector<std::string> byRuns = {"-S", "16K"};
  byRuns.insert(byRuns.end(), inMemory.begin(), inMemory.end());
  const ToolRun memory = RunTool(inMemory);
  const ToolRun runs = RunTool(byRuns);
  CheckNoFileLeft(input);
  const std::string what = " for" + Joined(options) + " on " + std::to_string(names.size()) +
                           " names (" + std::to_string(text.size()) + " bytes)";
  if (runs.status != memory.status || runs.message != memory.message) {
    Fail("-S 16K ended " + std::to_string(runs.status) + " \"" + Escaped(runs.message) +
         "\", in memory " + std::to_string(memory.status) + " \"" + Escaped(memory.message) + "\"" +
         what);
  }
  if (runs.output != memory.output) {
    std::size_t k = 0;
    while (k < runs.output.size() && k < memory.output.size() && runs.output[k] == memory.output[k])
      ++k;
    Fail("-S 16K wrote other bytes than the sort in memory from byte " + std::to_string(k) + " (" +
         std::to_string(runs.output.size()) + " against " + std::to_string(memory.output.size()) +
         " bytes)" + what);
  }
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin::fuzz;
  if (size < 4) return 0;
  const std::vector<std::string> options = OptionsOf(data[0], data[1]);
  const std::vector<std::string_view> bases =
      LinesOf(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3));
  if (bases.empty()) return 0;
  const std::size_t count = 1000 + static_cast<std::size_t>(data[2]) * 20;
  CheckExternalSort(ExpandedNames(bases, count), options, (data[0] & 8) != 0);
  return 0;
}
