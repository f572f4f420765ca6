// vesmarin-sort -k/-t as a process: against GNU sort where the two orders
// agree (keys and lines of upper-case letters, blanks and commas, which the
// natural order compares byte by byte as the C locale does), against the
// tool itself on the fields cut out where they do not. Single runs and the
// usage errors are in vesmarin_sort_test.cpp's table.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "test_labels.h"
#include "tool_process.h"
#include "vesmarin/name_compare.h"

namespace vesmarin::cli {
namespace {

using testing::RunTool;
using testing::ToolRun;

const std::string kTool = VESMARIN_SORT_PATH;
const std::string kGnuSort = "/usr/bin/sort";

// Lines of a few short fields over a small alphabet, so that keys and whole
// lines tie often. Fields part at `separator`, or at blank runs (LF among
// them with -z), with blanks before some first fields.
std::string FieldLines(std::size_t count, std::uint64_t seed, char separator, bool zero) {
  std::mt19937_64 random(seed);
  const std::vector<std::string> blanks = zero ? std::vector<std::string>{" ", "\n", " \t", "\n "}
                                               : std::vector<std::string>{" ", "  ", "\t", " \t"};
  std::string text;
  for (std::size_t line = 0; line < count; ++line) {
    const std::size_t fields = 1 + random() % 4;
    if (separator == 0 && random() % 5 == 0) text += blanks[random() % blanks.size()];
    for (std::size_t field = 0; field < fields; ++field) {
      if (field > 0)
        text += separator != 0 ? std::string(1, separator) : blanks[random() % blanks.size()];
      const std::size_t length = random() % 4;
      for (std::size_t k = 0; k < length; ++k) text += static_cast<char>('A' + random() % 3);
    }
    text += zero ? '\0' : '\n';
  }
  return text;
}

struct GnuCase {
  const char* label;
  std::vector<std::string> keys;  // the -k and -t options, as both tools take them
  char separator = 0;
};

const GnuCase kGnuCases[] = {
    {"SecondField", {"-k2,2"}},
    {"SecondFieldOn", {"-k", "2"}},
    {"BlanksSkipped", {"-k2b,2"}},
    {"BlanksSkippedAtBothEnds", {"-k2.2b,3.1b"}},
    {"CharactersOfTheFirstField", {"-k1.2,1.3"}},
    {"FieldEnd", {"-k1.1,2.0"}},
    {"TwoKeysOneReversed", {"-k3,3", "-k1,1r"}},
    {"ReversedBlanksSkipped", {"-k2,2rb"}},
    {"EndBeforeStart", {"-k3,2"}},
    {"MissingField", {"-k5,5", "-k1,1"}},
    {"FoldIsNoChange", {"-k2,2f"}},
    {"Separator", {"-t", ",", "-k2,2"}, ','},
    {"SeparatorTwoKeys", {"-t,", "-k3,3r", "-k2"}, ','},
    {"SeparatorCharacters", {"--field-separator=,", "--key=1.2,2.1"}, ','},
};

void PrintTo(const GnuCase& c, std::ostream* out) {
  *out << c.label;
}

class FieldKeysGnuTest : public ::testing::TestWithParam<GnuCase> {};

// With every order option that changes what ties and what is kept: the last
// resort, -s, -u, -r, and -z, whose blanks include LF.
TEST_P(FieldKeysGnuTest, SameLinesAsGnuSort) {
#ifdef _WIN32
  GTEST_SKIP() << "GNU sort is the peer on Linux only";
#endif
  const GnuCase& c = GetParam();
  for (const std::vector<std::string>& flags : std::vector<std::vector<std::string>>{
           {}, {"-s"}, {"-u"}, {"-r"}, {"-rs"}, {"-ru"}, {"-z"}, {"-zu"}}) {
    const bool zero = std::find(flags.begin(), flags.end(), "-z") != flags.end() ||
                      std::find(flags.begin(), flags.end(), "-zu") != flags.end();
    const std::string input = FieldLines(300, 5, c.separator, zero);
    std::vector<std::string> arguments = flags;
    arguments.insert(arguments.end(), c.keys.begin(), c.keys.end());
    const ToolRun ours = RunTool(kTool, arguments, input, {"LC_ALL=C"});
    const ToolRun gnu = RunTool(kGnuSort, arguments, input, {"LC_ALL=C"});
    ASSERT_EQ(gnu.exitCode, 0) << gnu.err;
    EXPECT_EQ(ours.exitCode, 0) << ours.err;
    EXPECT_TRUE(ours.out == gnu.out)
        << "differs from GNU sort with " << ::testing::PrintToString(arguments);
    // The sorted output passes --check, and the input fails it, as for GNU.
    std::vector<std::string> check = arguments;
    check.push_back("-c");
    EXPECT_EQ(RunTool(kTool, check, ours.out, {"LC_ALL=C"}).exitCode,
              RunTool(kGnuSort, check, ours.out, {"LC_ALL=C"}).exitCode);
    EXPECT_EQ(RunTool(kTool, check, input, {"LC_ALL=C"}).exitCode,
              RunTool(kGnuSort, check, input, {"LC_ALL=C"}).exitCode);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, FieldKeysGnuTest, ::testing::ValuesIn(kGnuCases),
                         vesmarin::testing::LabelName{});

std::vector<std::string> Split(const std::string& text, char end) {
  std::vector<std::string> parts;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t stop = text.find(end, begin);
    if (stop == std::string::npos) stop = text.size();
    parts.push_back(text.substr(begin, stop - begin));
    begin = stop + 1;
  }
  return parts;
}

// "size<TAB>name<TAB>mark": names that tie in the natural order (case, leading
// zeros) and numbers the C locale does not order by value.
std::string SizedNames(std::size_t count, std::uint64_t seed) {
  static const char* const kNames[] = {"A10.gif",   "a2.gif",    "A1.gif",     "a01.gif",
                                       "A100A.gif", "b3",        "B03",        "img_9",
                                       "IMG_10",    "Été 2.jpg", "ete 10.jpg", "x"};
  std::mt19937_64 random(seed);
  std::string text;
  for (std::size_t k = 0; k < count; ++k) {
    text += std::to_string(random() % 1000) + "\t" + kNames[random() % std::size(kNames)] +
            std::to_string(random() % 3) + "\t" + (random() % 2 != 0 ? "x" : "y") + "\n";
  }
  return text;
}

// The key column of the tool's keyed output, and the tool's own output on
// that column cut out, line for line: stable, so ties keep their input order
// in both.
TEST(FieldKeysCutTest, KeyColumnComesOutAsTheToolSortsItAlone) {
  const std::string input = SizedNames(2000, 9);
  std::string names;
  for (const std::string& line : Split(input, '\n')) names += Split(line, '\t')[1] + "\n";
  for (const std::vector<std::string>& order :
       std::vector<std::vector<std::string>>{{}, {"--order=collation"}, {"-r"}}) {
    std::vector<std::string> keyed = order;
    keyed.insert(keyed.end(), {"-s", "-t", "\t", "-k", "2,2"});
    std::vector<std::string> plain = order;
    plain.push_back("-s");
    const ToolRun byKey = RunTool(kTool, keyed, input, {"LC_ALL=en_US.UTF-8"});
    const ToolRun alone = RunTool(kTool, plain, names, {"LC_ALL=en_US.UTF-8"});
    ASSERT_EQ(byKey.exitCode, 0) << byKey.err;
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    std::string column;
    for (const std::string& line : Split(byKey.out, '\n')) column += Split(line, '\t')[1] + "\n";
    EXPECT_TRUE(column == alone.out) << ::testing::PrintToString(order);
  }
  // Without -s, the keys still come out in order, and lines of equal keys in
  // order of their whole text: here their sizes, by value.
  const ToolRun run = RunTool(kTool, {"-t", "\t", "-k", "2,2"}, input, {"LC_ALL=C"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Split(run.out, '\n');
  ASSERT_EQ(lines.size(), 2000u);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string before = Split(lines[k - 1], '\t')[1], after = Split(lines[k], '\t')[1];
    const int keys = CompareNames(before, after);
    ASSERT_LE(keys, 0) << lines[k - 1] << " / " << lines[k];
    if (keys == 0) {
      ASSERT_LE(std::stoi(lines[k - 1]), std::stoi(lines[k])) << lines[k - 1] << " / " << lines[k];
    }
  }
}

// A key empty on every line leaves one group, sorted by the whole lines on
// every thread: the output is the plain sort's, ties in the same order.
TEST(FieldKeysCutTest, KeyEmptyOnEveryLineGivesThePlainSort) {
  const std::string input = SizedNames(40000, 3);
  for (const std::vector<std::string>& order :
       std::vector<std::vector<std::string>>{{}, {"--order=collation"}, {"-r"}}) {
    std::vector<std::string> keyed = order;
    keyed.insert(keyed.end(), {"-t", "\t", "-k", "5,5"});
    const ToolRun byKey = RunTool(kTool, keyed, input, {"LC_ALL=en_US.UTF-8"});
    const ToolRun plain = RunTool(kTool, order, input, {"LC_ALL=en_US.UTF-8"});
    ASSERT_EQ(byKey.exitCode, 0) << byKey.err;
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(byKey.out == plain.out) << ::testing::PrintToString(order);
  }
}

}  // namespace
}  // namespace vesmarin::cli
