// vesmarin-sort on names that are not valid UTF-8: truncated and overlong
// sequences, surrogates, bytes that never occur in UTF-8, lone continuation
// bytes and Latin-1 text. Every byte comes out as it went in, in both orders,
// with either line end and in any locale, an undecodable one included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_ordered_permutation.h"
#include "test_labels.h"
#include "tool_process.h"
#include "vesmarin/string_list.h"

namespace vesmarin::cli {
namespace {

using testing::RunTool;
using testing::ToolRun;
using vesmarin::testing::PrintTo;

const std::string kTool = VESMARIN_SORT_PATH;

// Each name is invalid UTF-8 in its own way; none ties with another in the
// natural order.
const std::vector<std::string> kNames{
    "caf\xe9",      // Latin-1 é
    "CAF\xc3\xa9",  // valid UTF-8 é, for contrast
    "\xff"
    "1",                  // a byte UTF-8 never uses
    "\xc3",               // a sequence cut short at the end of the name
    "a\x80",              // a lone continuation byte
    "A2\xed\xa0\x80",     // an encoded surrogate
    "A10\xc0\xaf",        // an overlong '/'
    "\xe9t\xe9",          // Latin-1 été
    "\xf4\x90\x80\x80z",  // above U+10FFFF
    "\xe2\x82"
    "3\xe2\x82"  // cut short twice, around a digit
};

std::string Lines(const std::vector<std::string>& names, const std::string& lineEnd) {
  std::string text;
  for (const std::string& name : names) text += name + lineEnd;
  return text;
}

// The lines of `out` that end in `lineEnd`.
std::vector<std::string> SplitLines(const std::string& out, const std::string& lineEnd) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find(lineEnd, at);
    if (end == std::string::npos) break;
    lines.push_back(out.substr(at, end - at));
    at = end + lineEnd.size();
  }
  return lines;
}

// The natural order by its rules: ASCII a-z fold, every other byte ranks by
// its unsigned value, a prefix that is a leading part of another orders first.
TEST(InvalidUtf8Test, NaturalOrderRanksTheBytesAsTheyStand) {
  const ToolRun run = RunTool(kTool, {}, Lines(kNames, "\r\n"), {"LC_ALL=en_US.UTF-8"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            Lines({"A2\xed\xa0\x80", "A10\xc0\xaf", "a\x80", "CAF\xc3\xa9", "caf\xe9", "\xc3",
                   "\xe2\x82"
                   "3\xe2\x82",
                   "\xe9t\xe9", "\xf4\x90\x80\x80z",
                   "\xff"
                   "1"},
                  "\n"));
}

struct LocaleCase {
  const char* label;
  std::vector<std::string> arguments;
  std::string environment;             // the child's LC_ALL=...
  std::string locale;                  // the collation the same sort in the library uses
  const char* notOnWindows = nullptr;  // why the case cannot run there
};

// On Windows the collation's locale is the user's setting, or --locale.
constexpr const char* kLocaleFromEnvironment =
    "the collation's locale on Windows is the user's setting, not LC_ALL";

class InvalidUtf8CollationOrderTest : public ::testing::TestWithParam<LocaleCase> {};

// The collation order keeps every byte and agrees with the library's
// collation sort of the same names, also when the locale's own name is not UTF-8.
TEST_P(InvalidUtf8CollationOrderTest, KeepsEveryByteAndSortsAsTheLibrary) {
  const LocaleCase& c = GetParam();
#ifdef _WIN32
  if (c.notOnWindows != nullptr) GTEST_SKIP() << c.notOnWindows;
#endif
  std::vector<std::string> arguments{"--order=collation", "--crlf"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const ToolRun run = RunTool(kTool, arguments, Lines(kNames, "\n"), {c.environment});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(vesmarin::testing::IsPermutation(SplitLines(run.out, "\r\n"), kNames));

  TStringList list;
  list.SetLocale(c.locale);
  for (const std::string& name : kNames) list.Add(name);
  list.Sort();
  EXPECT_TRUE(run.out == list.Text());
}

INSTANTIATE_TEST_SUITE_P(
    Locales, InvalidUtf8CollationOrderTest,
    ::testing::Values(
        LocaleCase{"English", {}, "LC_ALL=en_US.UTF-8", "en_US", kLocaleFromEnvironment},
        LocaleCase{"Swedish", {}, "LC_ALL=sv_SE.UTF-8", "sv_SE", kLocaleFromEnvironment},
        LocaleCase{"Root", {}, "LC_ALL=C", "", kLocaleFromEnvironment},
        LocaleCase{"LocaleNameNotUtf8", {}, "LC_ALL=\xff\xfe", "\xff\xfe", kLocaleFromEnvironment},
        LocaleCase{"LocaleOptionRoot", {"--locale=root"}, "LC_ALL=sv_SE.UTF-8", ""},
        LocaleCase{"LocaleOptionEnglish", {"--locale=en_US"}, "LC_ALL=sv_SE.UTF-8", "en_US"},
        LocaleCase{"LocaleOptionSwedish", {"--locale=sv_SE"}, "LC_ALL=en_US.UTF-8", "sv_SE"}),
    vesmarin::testing::LabelName{});

// A --locale that names no collation is refused, whatever its bytes, with the
// name quoted as given.
TEST(InvalidUtf8Test, LocaleOptionNotUtf8IsAUsageError) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows command line is UTF-16: it cannot carry bytes that are not UTF-8";
#endif
  const ToolRun run =
      RunTool(kTool, {"--order=collation", "--locale=\xc3"}, "b\na\n", {"LC_ALL=C"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "vesmarin-sort: no collation for locale '\\303'\n");
}

// The conversion error names the digit run, whatever bytes stand around it.
TEST(InvalidUtf8Test, ConversionErrorAmongInvalidBytes) {
  const ToolRun run = RunTool(kTool, {},
                              "\xff"
                              "a\n\xc3"
                              "99999999999\xc3\n\x80"
                              "1\n",
                              {"LC_ALL=en_US.UTF-8"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "vesmarin-sort: -:2: '99999999999' is not a valid integer value\n");
}

}  // namespace
}  // namespace vesmarin::cli
