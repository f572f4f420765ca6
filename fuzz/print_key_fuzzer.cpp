// --print-key through the tool's own stages (tool_run.h): each name's key in
// hex, a TAB and the name, in input order. The first input byte chooses the
// order (natural, with numbers of any length or not, or a locale's
// collation) and -z; the rest are the names. The names come in input order,
// and the lines sorted by the bytes of their keys, equal keys in input order
// (LC_ALL=C sort -s -t TAB -k1,1), give the names in the order of the tool's
// stable sort.
// A key that --print-key cannot make is an error of the stable sort too,
// unless the input holds one name only.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ended_names.h"
#include "fuzz_check.h"
#include "tool_run.h"

namespace vesmarin::fuzz {
namespace {

constexpr std::array<const char*, 4> kLocales{"en_US", "de_DE", "sv_SE", "es__TRADITIONAL"};

void CheckPrintKey(std::string_view text, std::uint8_t first) {
  std::vector<std::string> options;
  const char end = (first & 1) ? '\0' : '\n';
  if (first & 1) options.push_back("-z");
  if (first & 2) {
    options.push_back("--order=collation");
    options.push_back(std::string("--locale=") + kLocales[(first >> 2) % kLocales.size()]);
  } else if (first & 4) {
    options.push_back("--any-length");
  }
  const std::string input = ScratchFile("input", text);
  std::vector<std::string> sortOptions = options;
  sortOptions.insert(sortOptions.end(), {"-s", input});
  options.insert(options.end(), {"--print-key", input});
  const ToolRun keys = RunTool(options);
  const ToolRun sorted = RunTool(sortOptions);
  const std::vector<std::string_view> names = Records(sorted.output, end);
  if (keys.status != 0) {
    Check(sorted.status != 0 || names.size() == 1,
          "--print-key failed (" + Escaped(keys.message) + ") where the sort did not");
    return;
  }
  if (sorted.status != 0) return;  // a number too large in more than one name
  std::vector<std::string_view> lines = Records(keys.output, end);
  Check(lines.size() == names.size(), "--print-key wrote " + std::to_string(lines.size()) +
                                          " lines for " + std::to_string(names.size()) + " names");
  std::string inInputOrder;
  for (const std::string_view line : lines) {
    const std::size_t tab = line.find('\t');
    Check(tab != std::string_view::npos && tab % 2 == 0 &&
              line.substr(0, tab).find_first_not_of("0123456789abcdef") == std::string_view::npos,
          "a --print-key line without a hex key and a TAB: \"" + Escaped(line) + "\"");
    inInputOrder += line.substr(tab + 1);
  }
  Check(inInputOrder == EndedNames(text, end), "--print-key wrote the names out of input order");
  // LC_ALL=C sort -s -t TAB -k1,1: by the keys alone, equal keys in input
  // order, as the names that compare equal come in the stable sort.
  std::stable_sort(lines.begin(), lines.end(), [](std::string_view a, std::string_view b) {
    return a.substr(0, a.find('\t')) < b.substr(0, b.find('\t'));
  });
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view name = lines[k].substr(lines[k].find('\t') + 1);
    if (name != names[k]) {
      Fail("by the keys' bytes \"" + Escaped(name) + "\" comes at " + std::to_string(k) +
           ", where the stable sort has \"" + Escaped(names[k]) + "\"");
    }
  }
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  vesmarin::fuzz::CheckPrintKey(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                                data[0]);
  return 0;
}
