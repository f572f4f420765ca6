// vesmarin-sort with lines longer than its memory budget (-S 16K, lines of
// 100 KB to 1 MB among short ones), in both orders, as a process: the bytes,
// exit code and message of the same input sorted without a budget, over a
// table of inputs and options, and the temporary folder left empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "test_folder.h"
#include "tool_process.h"

namespace vesmarin::cli {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ToolRun;

const std::string kTool = VESMARIN_SORT_PATH;
const std::string kCompressor = VESMARIN_TEST_COMPRESSOR_PATH;

using Folder = testing::TestFolder;

std::string Repeat(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  text.resize(bytes);
  return text;
}

// Short names that tie in letter case and leading zeros.
std::string ShortNames(int seed) {
  static const char* const kNames[] = {"a1", "A01", "b", "B", "a", "x10", "x9", "X09", "", "z"};
  std::string text;
  for (int k = 0; k < 40; ++k) text += std::string(kNames[(k * 7 + seed) % 10]) + "\n";
  return text;
}

struct Shape {
  const char* label;
  std::string text;
};

const std::string kA = Repeat("a", 300'000);
const std::string kMixed = Repeat("Long line 42 of text, ", 200'000);

const Shape kShapes[] = {
    // Equal starts: one long line a leading part of another, the same line
    // twice, and lines equal but for letter case.
    {"EqualStarts", "b\n" + kA + "\n" + kA + "z\n" + ShortNames(1) + kA + "\n" + "A" +
                        kA.substr(1) + "\n" + Repeat("a", 1'000'000) + "\na\n"},
    // Numbers inside: after the same long start, before it, leading zeros
    // that tie, a number of many digits.
    {"Numbers", ShortNames(2) + kMixed + "7\n" + kMixed + "10\n" + kMixed + "010\n" + "12" +
                    kMixed + "\n" + "x" + Repeat("0", 150'000) + "9\n" + "x" +
                    Repeat("8", 120'000) + "\n" + ShortNames(3) + kMixed + "007\n"},
    // Line ends: CR LF and a lone CR after long lines, the last line long
    // and without a line end.
    {"LineEnds", "q\r\n" + kMixed + "\r\n" + kA + "\r" + ShortNames(4) + kMixed + "\r\nr\n" + kA},
    // A first number above 2147483647 in a long line, which the natural
    // order reports.
    {"NumberTooLarge", ShortNames(5) + kA + "2147483648" + kA + "\n" + kA + "\n"},
    // Lines shorter than the budget whose keys share more than a long
    // line's record holds of its key.
    {"SharedStarts", kA.substr(0, 9000) + "\n" + kA + "\n" + kA.substr(0, 9000) + "b\n" +
                         kA.substr(0, 12000) + "0\n" + ShortNames(8) + kA + "07\n" +
                         kA.substr(0, 8000) + "\n"},
    // A NUL byte in a long line, and one in the line after it.
    {"NulInLongLine", ShortNames(6) + kMixed + std::string(1, '\0') + "x\n"},
    {"NulAfterLongLine", ShortNames(7) + kA + "\nok\n" + std::string(1, '\0') + "\n"},
};

// Shapes for the collation order alone, sorted with kCollationSets.
const Shape kCollationShapes[] = {
    // Lines longer than a read of the input that differ only in an accent where the blocks a long
    // line is collated in meet
    // ("\xc3\xa8" against "\xc3\xa9", which rank the other way round as
    // bytes); lines that tie in letter case; characters of two to four bytes
    // and ill-formed UTF-8 where the blocks meet.
    {"Accents", ShortNames(9) + "x" + Repeat("\xc3\xa9", 1'100'000) + "\n" + "x" +
                    Repeat("\xc3\xa9", 65'534) + "\xc3\xa8" + Repeat("\xc3\xa9", 1'034'464) + "\n" +
                    "x" + Repeat("e", 60'000) + "\n" + "X" + Repeat("\xc3\x89", 60'000) + "\n" +
                    Repeat("\xe2\x82\xac", 40'000) + "\xe2\x82\n" + Repeat("a", 65'534) +
                    "\xe2\x82" + Repeat("b", 70'000) + "\n" + Repeat("a", 65'534) + "\xff" +
                    Repeat("b", 70'000) + "\n" + "y" + Repeat("\xf0\x9f\x98\x80", 30'000) + "\n" +
                    "y" + Repeat("\xf0\x9f\x98\x80", 30'000) + "\x80\n"},
};

struct OptionSet {
  const char* label;
  std::vector<std::string> options;
};

const OptionSet kOptionSets[] = {
    {"Default", {}},
    {"Stable", {"-s"}},
    {"Reverse", {"-r"}},
    {"ReverseStable", {"-r", "-s"}},
    {"Unique", {"-u"}},
    {"ReverseUnique", {"-r", "-u"}},
    {"AnyLength", {"--any-length"}},
    {"ZeroTerminated", {"-z", "--any-length"}},
    {"Keyed", {"-k", "2", "--any-length"}},
    {"KeyedStable", {"-k", "1,1", "-s", "--any-length"}},
    {"KeyedFields", {"-t", "4", "-k", "2,2r", "-k", "1.3b,1.9", "--any-length"}},
    {"KeyedReverseUnique", {"-k", "3", "-r", "-u", "--any-length"}},
    {"KeyedNumbersLimited", {"-k", "2"}},
    {"Collation", {"--order=collation", "-u"}},
    {"CollationExact", {"--order=collation"}},
    {"CollationReverse", {"--order=collation", "-r"}},
    {"Compressed", {"--compress-program=" + kCompressor}},
    {"CompressedReverseUnique", {"--compress-program=" + kCompressor, "-r", "-u"}},
};

const OptionSet kCollationSets[] = {
    {"Collation", {"--order=collation", "-u"}},
    {"CollationExact", {"--order=collation"}},
    {"CollationReverse", {"--order=collation", "-r"}},
    {"CollationReverseStable", {"--order=collation", "-r", "-s"}},
};

class LongLineTest : public ::testing::TestWithParam<std::tuple<Shape, OptionSet>> {};

TEST_P(LongLineTest, GivesTheBytesOfTheUnboundedRun) {
  const Shape& shape = std::get<0>(GetParam());
  const OptionSet& set = std::get<1>(GetParam());
  const Folder folder;
  const Folder temporary;
  const std::string file = folder.Write("lines", shape.text);
  const std::vector<std::string> environment = {"LC_ALL=en_US.UTF-8"};
  const std::string empty = folder.Write("empty", "");
  // One file, and the same twice around an empty one: a long line at a
  // file's end and at the next one's start.
  for (const std::vector<std::string>& files :
       {std::vector<std::string>{file}, std::vector<std::string>{file, empty, file}}) {
    std::vector<std::string> whole = set.options;
    whole.insert(whole.end(), files.begin(), files.end());
    const ToolRun expected = RunTool(kTool, whole, "", environment);
    std::vector<std::string> bounded = set.options;
    bounded.insert(bounded.end(), {"-S", "16K", "--batch-size=2", "-T", temporary.Path()});
    bounded.insert(bounded.end(), files.begin(), files.end());
    const ToolRun runs = RunTool(kTool, bounded, "", environment);
    EXPECT_EQ(runs.exitCode, expected.exitCode) << files.size() << " files";
    EXPECT_EQ(runs.err, expected.err) << files.size() << " files";
    EXPECT_TRUE(runs.out == expected.out) << "the output differs, " << files.size() << " files";
    EXPECT_EQ(temporary.Entries(), std::vector<std::string>{});
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Shape, OptionSet>>& param) {
  return std::string(std::get<0>(param.param).label) + std::get<1>(param.param).label;
}

INSTANTIATE_TEST_SUITE_P(Shapes, LongLineTest,
                         ::testing::Combine(::testing::ValuesIn(kShapes),
                                            ::testing::ValuesIn(kOptionSets)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(CollationShapes, LongLineTest,
                         ::testing::Combine(::testing::ValuesIn(kCollationShapes),
                                            ::testing::ValuesIn(kCollationSets)),
                         CaseName);

}  // namespace
}  // namespace vesmarin::cli
