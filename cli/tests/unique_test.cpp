// vesmarin-sort -u keeps, of each group of names that compare equal, the first
// in the input, whatever the tie order: checked against a stable sort of the
// same names, in both orders, with and without -r and -s.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tool_process.h"
#include "vesmarin/collation.h"
#include "vesmarin/name_compare.h"

namespace vesmarin::cli {
namespace {

using testing::RunTool;
using testing::ToolRun;

const std::string kTool = VESMARIN_SORT_PATH;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// The first name in the input of each group, the groups in order: a stable
// sort keeps each group's first name first, reversed or not.
std::string FirstOfEachGroup(std::vector<std::string> names, bool reverse,
                             int (*compare)(std::string_view, std::string_view)) {
  std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return reverse ? compare(b, a) < 0 : compare(a, b) < 0;
  });
  std::string kept;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k == 0 || compare(names[k - 1], names[k]) != 0) kept += names[k] + "\n";
  }
  return kept;
}

const Collation& RootCollation() {
  static const std::unique_ptr<Collation> collation = MakeCollation("", false);
  return *collation;
}

int Natural(std::string_view a, std::string_view b) {
  return CompareNames(a, b);
}
int Collated(std::string_view a, std::string_view b) {
  return RootCollation().Compare(a, b);
}

// Inputs whose groups hold names of different bytes, the first of a group
// neither its first nor its last in the tie order.
const char* const kInputs[] = {
    "a\nA\n",
    "A\na\n",
    "b10\nA1.gif\na2\na1.gif\nA01.gif\nB10\n",
    "a01\nA01\na1\nA1\nA001\n",
    "x\nX2\nx02\nX\nx2\nx\n",
    "M\nm\nM\nb\nB\nm\nA\na\n",
};

TEST(VesmarinSortUniqueTest, KeepsTheFirstInTheInputOfEachGroup) {
  for (const char* input : kInputs) {
    for (const bool collation : {false, true}) {
      for (const char* flags : {"-u", "-ur", "-us", "-urs"}) {
        const std::string_view given = flags;
        std::vector<std::string> arguments{flags};
        if (collation) arguments.push_back("--order=collation");
        const ToolRun run = RunTool(kTool, arguments, input, {"LC_ALL=C"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, FirstOfEachGroup(Lines(input), given.find('r') != std::string::npos,
                                            collation ? Collated : Natural))
            << flags << (collation ? " --order=collation" : "") << " on " << input;
      }
    }
  }
}

}  // namespace
}  // namespace vesmarin::cli
