// --check, -u, -r and -m agree with the sort, through the tool's own stages
// (tool_run.h). The first input byte chooses -r, -u, -z, the collation
// order, --any-length, a key and -c for -C; the second where the sorted
// output is cut for -m; the rest are the names. Where the stable sort (-s)
// succeeds:
//  - the check with -s passes on the input exactly when the stable sort
//    leaves it as it is, the names written one a line as the sort writes
//    them;
//  - the check passes on the output of the sort, with -s on the stable
//    sort's, without it on the default sort's;
//  - -m of the stable sort's output cut into up to four files in a row gives
//    the stable sort's output again.
// -c and -C end with the same status.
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

constexpr std::array<const char*, 4> kKeys{"-k2", "-k1,1", "-k2r", "-k1.2"};

struct Choice {
  std::vector<std::string> options;
  char end;  // what ends a name on output
  bool diagnose;
};

Choice ChoiceOf(std::uint8_t first) {
  Choice choice{{}, (first & 4) ? '\0' : '\n', (first & 128) != 0};
  if (first & 1) choice.options.push_back("-r");
  if (first & 2) choice.options.push_back("-u");
  if (first & 4) choice.options.push_back("-z");
  if (first & 8) {
    choice.options.push_back("--order=collation");
    choice.options.push_back("--locale=sv_SE");
  } else if (first & 16) {
    choice.options.push_back("--any-length");
  }
  if (first & 32) choice.options.push_back(kKeys[(first >> 6) % kKeys.size()]);
  return choice;
}

std::string Joined(const std::vector<std::string>& options) {
  std::string text;
  for (const std::string& option : options) text += " " + option;
  return text;
}

std::vector<std::string> With(std::vector<std::string> options,
                              std::initializer_list<std::string> more) {
  options.insert(options.end(), more);
  return options;
}

// The status of -C (and of -c, which must agree) on `path`, with -s (keys
// alone compared) or without it (whole lines where keys are equal).
int CheckStatus(const Choice& choice, const std::string& path, bool stable) {
  const std::vector<std::string> options = stable ? With(choice.options, {"-s"}) : choice.options;
  const ToolRun quiet = RunTool(With(options, {"-C", path}), false);
  if (choice.diagnose) {
    const ToolRun diagnosed = RunTool(With(options, {"-c", path}), false);
    Check(diagnosed.status == quiet.status && diagnosed.message == quiet.message,
          "-c ended " + std::to_string(diagnosed.status) + ", -C " + std::to_string(quiet.status) +
              " for" + Joined(choice.options));
  }
  return quiet.status;
}

// `sorted` cut into 1 + cuts % 4 pieces in a row, at name ends.
std::vector<std::string> Pieces(const std::string& sorted, char end, std::uint8_t cuts) {
  const std::vector<std::string_view> names = Records(sorted, end);
  std::vector<std::string> pieces(1 + cuts % 4);
  for (std::size_t k = 0; k < names.size(); ++k) {
    pieces[k * pieces.size() / names.size()] += names[k];
  }
  return pieces;
}

void CheckCheckAndMerge(std::string_view text, const Choice& choice, std::uint8_t cuts) {
  const std::string input = ScratchFile("input", text);
  const ToolRun stable = RunTool(With(choice.options, {"-s", input}));
  if (stable.status != 0) return;  // a NUL without -z, a number too large
  const std::string what = " for" + Joined(choice.options);
  const bool inOrder = CheckStatus(choice, input, true) == 0;
  Check(inOrder == (stable.output == EndedNames(text, choice.end)),
        std::string("the check ") + (inOrder ? "passed" : "failed") + " where the stable sort " +
            (inOrder ? "changed" : "kept") + " the input" + what);
  const std::string sortedPath = ScratchFile("sorted", stable.output);
  Check(CheckStatus(choice, sortedPath, true) == 0,
        "the check failed on the stable sort's output" + what);
  const ToolRun sorted = RunTool(With(choice.options, {input}));
  Check(sorted.status == 0, "the sort failed where the stable sort did not" + what);
  ScratchFile("sorted", sorted.output);
  Check(CheckStatus(choice, sortedPath, false) == 0,
        "the check failed on the sort's output" + what);

  // -s: with keys, the pieces are in the order of the keys alone.
  std::vector<std::string> merge = With(choice.options, {"-m", "-s"});
  const std::vector<std::string> pieces = Pieces(stable.output, choice.end, cuts);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    merge.push_back(ScratchFile("piece" + std::to_string(k), pieces[k]));
  }
  const ToolRun merged = RunTool(merge);
  Check(merged.status == 0 && merged.output == stable.output,
        "-m of " + std::to_string(pieces.size()) + " pieces of the stable sort's output " +
            (merged.status == 0 ? "gave other bytes" : "failed: " + Escaped(merged.message)) +
            what);
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin::fuzz;
  if (size < 2) return 0;
  CheckCheckAndMerge(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2),
                     ChoiceOf(data[0]), data[1]);
  return 0;
}
