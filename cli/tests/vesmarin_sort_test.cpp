// vesmarin-sort as a process: both orders, both line ends, several files and
// "-", what the input's bytes become, and every error exit.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "name_generator.h"
#include "option_table.h"
#include "test_labels.h"
#include "tool_process.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

namespace vesmarin::cli {
namespace {

using namespace std::string_literals;
using testing::RunTool;
using testing::ToolRun;
using vesmarin::testing::LabelName;
using vesmarin::testing::PrintTo;

// Some tests paste this path between single quotes into a shell command, so it must hold no single
// quote itself.
const std::string kTool = VESMARIN_SORT_PATH;

// Paths are given to the tool and found in its messages in UTF-8.
std::string Utf8(const std::filesystem::path& path) {
  // u8string() gives UTF-8 on every system, where string() would give the system's narrow encoding
  // on Windows. Its characters are char8_t, which a std::string does not take directly, so the
  // bytes are copied one by one.
  const std::u8string bytes = path.u8string();
  return {bytes.begin(), bytes.end()};
}

// The reverse of Utf8. The char8_t string tells std::filesystem::path that the bytes are UTF-8;
// from a plain std::string, Windows would read them in its narrow code page and a name beyond
// ASCII would point at another file.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::u8string(utf8.begin(), utf8.end());
}

// A directory of its own for the input files of one test.
class TempDir {
 public:
  // create_directory returns false when the directory is already there, so the loop draws another
  // number until this object has made the directory itself. Tests running at the same time
  // therefore never share one. Other failures throw and so fail the test.
  TempDir() {
    std::random_device random;
    do {
      path_ =
          std::filesystem::temp_directory_path() / ("vesmarin-sort-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  // The overload with an error_code is used because an exception must not leave a destructor. A
  // directory that cannot be removed is reported as a test failure instead of staying behind
  // unnoticed.
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) ADD_FAILURE() << "cannot remove " << path_ << ": " << error.message();
  }
  // A copy would own the same directory, and whichever of the two was destroyed first would remove
  // the files of the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The file `name` (UTF-8) made with `content`; its path in UTF-8.
  std::string Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path path = path_ / PathOf(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a tool can be started on the file. Binary mode keeps "\n" and "\r\n" as given on Windows
    // too. A file already there under this name is overwritten.
    std::ofstream(path, std::ios::binary) << content;
    return Utf8(path);
  }
  std::string Path() const { return Utf8(path_); }

 private:
  std::filesystem::path path_;
};

// One run of the tool and what it must give. Every member after the label has a default, so a case
// names only what matters to it, but designated initializers must follow the order of declaration.
// A string with a NUL inside needs the s suffix, or it would end at the first NUL.
struct ToolCase {
  const char* label;
  std::vector<std::string> arguments = {};  // "@1", "@2": the case's files, "@dir": a directory
  std::string input = "";                   // standard input
  std::vector<std::string> files = {};
  std::string out = "";
  // The cases use 1 for a number that does not fit and for a check that finds disorder, and 2 for
  // bad options, unreadable files and NUL bytes in names.
  int exitCode = 0;
  // Matching a part lets a case leave out the random directory in front of a file name:
  // "names2.txt:2: a NUL byte" fits whatever directory the test drew.
  std::string err = "";  // a part of standard error; empty: nothing at all
  // Passed as LC_ALL, which takes precedence over LANG and the single LC_ variables, so the result
  // does not hang on the locale of the machine running the tests.
  std::string locale = "en_US.UTF-8";
  const char* notOnWindows = nullptr;  // why the case cannot run there
};

// The fixture keeps no state; it exists so that the seven tables of cases below can share one test
// body. A new case needs only an entry in a table.
class VesmarinSortTest : public ::testing::TestWithParam<ToolCase> {};

// Each case is one process: the placeholders among its arguments become real paths, the tool runs,
// and the exit code, standard output and standard error are compared. The checks are EXPECTs, so
// one failing case shows all three differences at once.
TEST_P(VesmarinSortTest, WritesTheNamesInOrderOrFails) {
  const ToolCase& c = GetParam();
#ifdef _WIN32
  if (c.notOnWindows != nullptr) GTEST_SKIP() << c.notOnWindows;
#endif
  // Made afresh for each case and destroyed at the end of the test body, after the tool has ended,
  // so the files outlive the process that reads them.
  const TempDir dir;
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    if (argument == "@dir") {
      arguments.push_back(dir.Path());
    } else if (argument.size() == 2 && argument[0] == '@') {
      // "@1" stands for files[0] and "@2" for files[1]. With a single character after the "@", a
      // case can name up to nine files.
      const std::size_t k = static_cast<std::size_t>(argument[1] - '1');
      // The file for "@2" is names2.txt, and cases rely on that name in messages. A file is
      // written only when an argument names it; named twice, it is written again with the same
      // content. at() throws on a number beyond the case's files, which fails the test instead of
      // reading past the vector.
      arguments.push_back(dir.Write("names" + std::to_string(k + 1) + ".txt", c.files.at(k)));
    } else {
      // Whatever is not a placeholder goes to the tool unchanged, including "-", "--" and the
      // empty argument.
      arguments.push_back(argument);
    }
  }
  const ToolRun run = RunTool(kTool, arguments, c.input, {"LC_ALL=" + c.locale});
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.out);
  // The empty case needs its own comparison: find("") succeeds at position 0 in any text, so the
  // search below would accept every message.
  if (c.err.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

// "custom" and "default" are the orders' names of release 1.0, kept.
const ToolCase kOrders[] = {
    {.label = "NaturalWithoutAnOrderOption",
     .arguments = {},
     .input = "A10.gif\nA2.gif\nA100A.gif\nA11.gif\na1.gif\n",
     .out = "a1.gif\nA2.gif\nA10.gif\nA11.gif\nA100A.gif\n"},
    {.label = "NaturalNamedCustomWithCrLf",
     .arguments = {"--crlf", "--order", "custom"},
     .input = "A10.gif\nA2.gif\n",
     .out = "A2.gif\r\nA10.gif\r\n"},
    {.label = "NaturalTiesEndAsTheSortStepsPutThem",
     .arguments = {"--order=custom"},
     .input = "A1.gif\r\nA01.gif\r\na001.gif\r\nA1.GIF\r\n",
     .out = "a001.gif\nA1.GIF\nA1.gif\nA01.gif\n"},
    {.label = "NaturalOnlyTheFirstNumberCounts",
     .arguments = {},
     .input = "A1B9\nA1B10\nA1.9\nA1.10\n",
     .out = "A1.10\nA1.9\nA1B10\nA1B9\n"},
    {.label = "CollationNamedDefaultIgnoresCaseAndReadsDigitsAsText",
     .arguments = {"--order", "default"},
     .input = "b\nA\nc\na2\na10\n",
     .out = "A\na10\na2\nb\nc\n"},
    {.label = "CollationTiesEndAsTheSortStepsPutThem",
     .arguments = {"--order=default", "--crlf"},
     .input = "A1.gif\na1.gif",
     .out = "a1.gif\r\nA1.gif\r\n"},
    {.label = "CollationUsesTheUsersLocale",
     .arguments = {"--order=default"},
     .input = "zebra\n\xc3\xb6l\nost\n",
     .out = "ost\nzebra\n\xc3\xb6l\n",
     .locale = "sv_SE.UTF-8",
     .notOnWindows = "the collation's locale on Windows is the user's setting, not LC_ALL"},
    {.label = "LocaleOptionOverridesTheUsers",
     .arguments = {"--order=default", "--locale", "en_US"},
     .input = "zebra\n\xc3\xb6l\nost\n",
     .out = "\xc3\xb6l\nost\nzebra\n",
     .locale = "sv_SE.UTF-8"},
    {.label = "StableKeepsTiesInInputOrder",
     .arguments = {"--stable"},
     .input = "A1.gif\nA01.gif\na001.gif\nA1.GIF\nA0.gif\n",
     .out = "A0.gif\nA1.gif\nA01.gif\na001.gif\nA1.GIF\n"},
    {.label = "StableShortOptionInTheCollationOrder",
     .arguments = {"-s", "--order=default"},
     .input = "b\nA1.gif\na1.gif\nA1.GIF\n",
     .out = "A1.gif\na1.gif\nA1.GIF\nb\n"},
    {.label = "LocaleOptionWithEquals",
     .arguments = {"--order=default", "--locale=sv"},
     .input = "zebra\n\xc3\xb6l\nost\n",
     .out = "ost\nzebra\n\xc3\xb6l\n"},
};
INSTANTIATE_TEST_SUITE_P(Orders, VesmarinSortTest, ::testing::ValuesIn(kOrders), LabelName{});

// In the first case "\n", "\r" and "\r\n" each end one line. The "\r" after "d0\n" therefore ends
// an empty line, and that empty name sorts first. Some literals are split, as in "\xff\xfe" "2\n",
// because a hex escape takes in every hex digit that follows: "\xfe2" would be a single escape.
const ToolCase kInputs[] = {
    {.label = "EveryLineEndEndsALine",
     .arguments = {},
     .input = "b3\na2\rc1\r\nd0\n\r",
     .out = "\na2\nb3\nc1\nd0\n"},
    {.label = "BlankLinesAndSpacesStay",
     .arguments = {},
     .input = "b\n\n a\nb\n\t\n",
     .out = "\n\t\n a\nb\nb\n"},
    {.label = "EveryOtherByteStays",
     .arguments = {},
     .input = "\xff\xfe"
              "2\n\xc3(1\n\x01\x7f"
              "3\n",
     .out = "\x01\x7f"
            "3\n\xc3(1\n\xff\xfe"
            "2\n"},
    {.label = "EmptyInput", .arguments = {}, .input = "", .out = ""},
    {.label = "OneNameIsNeverCompared",
     .arguments = {},
     .input = "A99999999999.gif",
     .out = "A99999999999.gif\n"},
    {.label = "FilesOneAfterAnother",
     .arguments = {"@1", "@2"},
     .files = {"b2\na10\n", "a9\n"},
     .out = "a9\na10\nb2\n"},
    {.label = "EachFilesLastLineEndsWithTheFile",
     .arguments = {"@1", "@2"},
     .files = {"b2\nx", "y1\na1\r"},
     .out = "a1\nb2\nx\ny1\n"},
    {.label = "EmptyFilesAddNoNames",
     .arguments = {"@1", "@2", "@1"},
     .files = {"", "b\n\na\n"},
     .out = "\na\nb\n"},
    {.label = "DashIsStandardInput",
     .arguments = {"@1", "-", "@2"},
     .input = "a2\n",
     .files = {"a3\n", "a1\n"},
     .out = "a1\na2\na3\n"},
    {.label = "DoubleDashEndsOptions",
     .arguments = {"--", "@1"},
     .files = {"--crlf\n-x\n"},
     .out = "--crlf\n-x\n"},
};
// The end of a file ends its last line. With "b2\nx" and "y1\na1\r" the names are x and y1, not
// xy1, and the "\r" at the end adds no empty name. A number too large for the natural order passes
// when it is the only name, since nothing is compared with it.
INSTANTIATE_TEST_SUITE_P(Inputs, VesmarinSortTest, ::testing::ValuesIn(kInputs), LabelName{});

// 2147483648 is one more than a signed 32-bit integer holds, and the natural order refuses it. The
// message shows the digits as written, leading zeros included, after the input's name ("-" for
// standard input) and the line. Lines are counted within each file, so the first line of the
// second file is 1. The expected output is empty in each failing case: no names may be written
// before the error.
const ToolCase kErrors[] = {
    {.label = "NumberTooLarge",
     .arguments = {},
     .input = "a1\nA0004294967296.gif\nb2\n",
     .out = "",
     .exitCode = 1,
     .err = "vesmarin-sort: -:2: '0004294967296' is not a valid integer value\n"},
    {.label = "NumberTooLargeInTheLastFile",
     .arguments = {"@1", "@2"},
     .files = {"a1\n", "A2147483648\n"},
     .out = "",
     .exitCode = 1,
     .err = ":1: '2147483648' is not a valid integer value\n"},
    // A run of more than 20 digits shows its first 20, "..." and its length;
    // one of 20 shows whole.
    {.label = "LongNumberShortened",
     .arguments = {},
     .input = "a1\nA00012345678901234567890123.gif\n",
     .out = "",
     .exitCode = 1,
     .err = "vesmarin-sort: -:2: '00012345678901234567...' (26 digits) is not a valid integer "
            "value\n"},
    {.label = "NumberOfTwentyDigitsWhole",
     .arguments = {},
     .input = "a1\nA12345678901234567890.gif\n",
     .out = "",
     .exitCode = 1,
     .err = "vesmarin-sort: -:2: '12345678901234567890' is not a valid integer value\n"},
    {.label = "CollationOrderHasNoNumbers",
     .arguments = {"--order", "default"},
     .input = "b\nA99999999999\n",
     .out = "A99999999999\nb\n"},
    {.label = "MissingFile",
     .arguments = {"@1", "/nonexistent/names.txt"},
     .files = {"a\n"},
     .out = "",
     .exitCode = 2,
     .err = "/nonexistent/names.txt: No such file or directory"},
    {.label = "MissingFileNamedInUtf8",
     .arguments = {"/nonexistent/\xc3\xa9t\xc3\xa9 \xe2\x82\xac.txt"},
     .out = "",
     .exitCode = 2,
     .err =
         "vesmarin-sort: cannot read: '/nonexistent/\xc3\xa9t\xc3\xa9 \xe2\x82\xac.txt': No such "
         "file or directory\n"},
    {.label = "DirectoryIsNoFile",
     .arguments = {"@dir"},
     .out = "",
     .exitCode = 2,
     .err = "Is a directory"},

    {.label = "NulWithoutZ",
     .arguments = {"@1"},
     .files = {"b\r\na\n\nc\0d\n"s},
     .out = "",
     .exitCode = 2,
     .err = ":4: a NUL byte in a name (use -z for NUL-separated names)\n"},
    {.label = "NulOnStandardInput",
     .input = "a\0b\nc\n"s,
     .out = "",
     .exitCode = 2,
     .err = "vesmarin-sort: -:1: a NUL byte in a name (use -z for NUL-separated names)\n"},
    {.label = "NulInTheSecondFile",
     .arguments = {"@1", "@2"},
     .files = {"a\nb", "c\rd\0"s},
     .out = "",
     .exitCode = 2,
     .err = "names2.txt:2: a NUL byte"},
};
INSTANTIATE_TEST_SUITE_P(Errors, VesmarinSortTest, ::testing::ValuesIn(kErrors), LabelName{});

// The second line of the message when an option cannot be parsed. It is a plain pointer, so the
// text put before it needs the s suffix: two character pointers cannot be added.
constexpr const char* kTry = "Try 'vesmarin-sort --help' for more information.\n";

// VESMARIN_VERSION must be a string literal, as it is joined with the literals on both sides of
// it. In "-rx" the r is accepted and only the x is complained of. An abbreviation works while it
// fits one option: "--ord" and "--rev" do, but "--c" fits three, which the message lists.
const ToolCase kCommandLines[] = {
    {.label = "Version",
     .arguments = {"--version"},
     .out = "vesmarin-sort (Vesmarin) " VESMARIN_VERSION
            "\nCopyright (C) 2026 the Vesmarin authors.\nLicense MIT.\n"},
    {.label = "UnknownLongOption",
     .arguments = {"--x"},
     .exitCode = 2,
     .err = "vesmarin-sort: unrecognized option '--x'\n"s + kTry},
    {.label = "ArgumentsKeepSpacesQuotesAndBackslashes",
     .arguments = {"--x y\"z\\\" \\\\"},
     .exitCode = 2,
     .err = "vesmarin-sort: unrecognized option '--x y\"z\\\" \\\\'\n"s + kTry},
    {.label = "UnknownShortOption",
     .arguments = {"-rx"},
     .exitCode = 2,
     .err = "vesmarin-sort: invalid option -- 'x'\n"s + kTry},
    {.label = "AmbiguousOption",
     .arguments = {"--c"},
     .exitCode = 2,
     .err = "vesmarin-sort: option '--c' is ambiguous; possibilities: '--check' '--crlf' "
            "'--compress-program'\n"s +
            kTry},
    {.label = "MissingValue",
     .arguments = {"--order"},
     .exitCode = 2,
     .err = "vesmarin-sort: option '--order' requires an argument\n"s + kTry},
    {.label = "MissingShortValue",
     .arguments = {"-o"},
     .exitCode = 2,
     .err = "vesmarin-sort: option requires an argument -- 'o'\n"s + kTry},
    {.label = "ValueNotAllowed",
     .arguments = {"--stable=yes"},
     .exitCode = 2,
     .err = "vesmarin-sort: option '--stable' doesn't allow an argument\n"s + kTry},
    {.label = "UnknownOrder",
     .arguments = {"--order=size"},
     .exitCode = 2,
     .err = "vesmarin-sort: invalid argument 'size' for '--order'\n"},
    {.label = "EmptyArgumentIsAValue",
     .arguments = {"--order", ""},
     .exitCode = 2,
     .err = "vesmarin-sort: invalid argument '' for '--order'\n"},
    {.label = "UnknownLocale",
     .arguments = {"--order=collation", "--locale=zz\xc3\xa9"},
     .input = "b\na\n",
     .exitCode = 2,
     .err = "vesmarin-sort: no collation for locale 'zz\xc3\xa9'\n"},
    {.label = "AbbreviatedOptionAndValue",
     .arguments = {"--ord=coll", "--rev"},
     .input = "b\nA\nc\n",
     .out = "c\nb\nA\n"},
    {.label = "NaturalIsTheDefault",
     .arguments = {"--order=natural"},
     .input = "A10\nA9\n",
     .out = "A9\nA10\n"},
    {.label = "CrLfAndZeroAreIncompatible",
     .arguments = {"--crlf", "-z"},
     .exitCode = 2,
     .err = "incompatible"},
    {.label = "TwoOutputFiles",
     .arguments = {"-o", "a", "--output=b"},
     .exitCode = 2,
     .err = "vesmarin-sort: multiple output files specified\n"},
    // -c and -C, however spelt, ask for two different checks.
    {.label = "CheckAndQuietCheck",
     .arguments = {"-c", "-C"},
     .exitCode = 2,
     .err = "vesmarin-sort: options '-cC' are incompatible\n"},
    {.label = "QuietCheckThenDiagnose",
     .arguments = {"--check=silent", "--check=diagnose-first"},
     .exitCode = 2,
     .err = "vesmarin-sort: options '-cC' are incompatible\n"},
    {.label = "CheckWithOutput",
     .arguments = {"--check=quiet", "-o", "x"},
     .exitCode = 2,
     .err = "vesmarin-sort: options '-Co' are incompatible\n"},
    {.label = "SameCheckTwice",
     .arguments = {"-C", "--check=quiet"},
     .input = "b\na\n",
     .exitCode = 1},
#ifndef _WIN32
    // A BCP 47 keyword that ICU opens: the root collation, numbers by value.
    {.label = "LocaleWithKeyword",
     .arguments = {"--order=collation", "--locale=und-u-kn-true"},
     .input = "a10\na9\n",
     .out = "a9\na10\n"},
    {.label = "UnknownLocaleWithKeyword",
     .arguments = {"--order=collation", "--locale=xx-u-kn-true"},
     .input = "a10\na9\n",
     .exitCode = 2,
     .err = "vesmarin-sort: no collation for locale 'xx-u-kn-true'\n"},
    // A region ICU has no data for is not taken for its language alone.
    {.label = "RegionWithoutData",
     .arguments = {"--order=collation", "--locale=sv_SW"},
     .input = "a\n",
     .exitCode = 2,
     .err = "vesmarin-sort: no collation for locale 'sv_SW'\n"},
    // Control bytes in a locale name are escaped, and a name over 64 bytes is cut there.
    {.label = "LocaleNameQuotedAndShortened",
     .arguments = {"--order=collation", "--locale=x\033" + std::string(100, 'y')},
     .input = "a\n",
     .exitCode = 2,
     .err = "vesmarin-sort: no collation for locale '"s + "x\\033" + std::string(62, 'y') +
            "...' (102 bytes)\n"},
#endif
};
// The long locale name is 102 bytes: x, an escape byte and 100 times y. The first 64 bytes are
// kept, which leaves 62 of the y. The cut counts the bytes of the name and not the characters
// shown, since the one escape byte appears as the four characters \033. Giving the same check
// twice, as -C and --check=quiet, is no conflict, so that case runs and finds the disorder.
INSTANTIATE_TEST_SUITE_P(CommandLines, VesmarinSortTest, ::testing::ValuesIn(kCommandLines),
                         LabelName{});

// Ties: A1.gif, a1.gif and A01.gif compare equal in the natural order, and
// so do b10 and B10; where the list's quicksort leaves them was worked out by
// hand from its steps.
const std::string kTies = "b10\nA1.gif\na2\na1.gif\nA01.gif\nB10\n";

// The cases that sort kTies differ only in how they treat its two groups of equal names. -r turns
// the whole plain output round, ties included, while -rs reverses the groups but keeps each in
// input order: b10, B10, a2, A1.gif, a1.gif, A01.gif. -u leaves the first of each group as the
// input has it, so A1.gif stays although the plain sort puts a1.gif first.
const ToolCase kOrderOptions[] = {
    {.label = "Plain", .input = kTies, .out = "a1.gif\nA1.gif\nA01.gif\na2\nB10\nb10\n"},
    {.label = "ReverseIsThePlainOutputBackwards",
     .arguments = {"-r"},
     .input = kTies,
     .out = "b10\nB10\na2\nA01.gif\nA1.gif\na1.gif\n"},
    {.label = "Stable",
     .arguments = {"-s"},
     .input = kTies,
     .out = "A1.gif\na1.gif\nA01.gif\na2\nb10\nB10\n"},
    {.label = "ReverseStableKeepsTiesInInputOrder",
     .arguments = {"-rs"},
     .input = kTies,
     .out = "b10\nB10\na2\nA1.gif\na1.gif\nA01.gif\n"},
    {.label = "UniqueKeepsTheFirstInTheInputOfEachGroup",
     .arguments = {"-u"},
     .input = kTies,
     .out = "A1.gif\na2\nb10\n"},
    {.label = "UniqueStable", .arguments = {"-su"}, .input = kTies, .out = "A1.gif\na2\nb10\n"},
    {.label = "ZeroTerminatedReverseUnique",
     .arguments = {"-z", "-r", "-u"},
     .input = "b\nx\0a2\0A10\0a02\0"s,
     .out = "b\nx\0A10\0a2\0"s},
    {.label = "ZeroTerminatedLastNameWithoutNul",
     .arguments = {"-z"},
     .input = "b\r\0a"s,
     .out = "a\0b\r\0"s},
    {.label = "CheckInOrder", .arguments = {"-c"}, .input = "a1\nA2\na10\n"},
    {.label = "CheckEqualNamesAreInOrder", .arguments = {"--check"}, .input = "a1\nA01\n"},
    {.label = "CheckDisorder",
     .arguments = {"-c"},
     .input = "a1\na10\na9\na2\n",
     .exitCode = 1,
     .err = "vesmarin-sort: -:3: disorder: a9\n"},
    {.label = "CheckDisorderInAFile",
     .arguments = {"--check", "@1"},
     .files = {"a\nc\r\nB\n"},
     .exitCode = 1,
     .err = "names1.txt:3: disorder: B\n"},
    {.label = "CheckQuiet", .arguments = {"-C"}, .input = "b\na\n", .exitCode = 1},
    {.label = "CheckSilent", .arguments = {"--check=silent"}, .input = "b\na\n", .exitCode = 1},
    {.label = "CheckUniqueFindsEqualNames",
     .arguments = {"-cu"},
     .input = "a1\nA01\n",
     .exitCode = 1,
     .err = "vesmarin-sort: -:2: disorder: A01\n"},
    {.label = "CheckReverse", .arguments = {"-cr"}, .input = "b\na\n"},
    {.label = "CheckCollation", .arguments = {"-c", "--order=collation"}, .input = "a10\na9\nB\n"},
    {.label = "CheckMeetsANumberTooLarge",
     .arguments = {"-c"},
     .input = "a\nb99999999999\nc\n",
     .exitCode = 1,
     .err = "vesmarin-sort: -:2: '99999999999' is not a valid integer value\n"},
};
INSTANTIATE_TEST_SUITE_P(OrderOptions, VesmarinSortTest, ::testing::ValuesIn(kOrderOptions),
                         LabelName{});

// --print-key: the natural order's keys worked out by hand from format 1
// (text(prefix) 00 count, digits two a byte, text(suffix)), in input order.
const ToolCase kPrintKey[] = {
    {.label = "KeysInInputOrder",
     .arguments = {"--print-key"},
     .input = "A10.gif\r\na2.gif\n_x\n",
     .out = "410002102e474946\tA10.gif\n410001202e474946\ta2.gif\n5f580000\t_x\n"},
    {.label = "TiesHaveEqualKeys",
     .arguments = {"--print-key"},
     .input = "ABC\nabc0\nABC000\n",
     .out = "4142430000\tABC\n4142430000\tabc0\n4142430000\tABC000\n"},
    {.label = "ZeroTerminatedWithEscapedBytes",
     .arguments = {"--print-key", "-z"},
     .input = "a\x01\xff\0A1\n\0"s,
     .out = "410102feff0000\ta\x01\xff\0"s
            "410001100a\tA1\n\0"s},
    {.label = "CrLf",
     .arguments = {"--print-key", "--crlf"},
     .input = "b\n",
     .out = "420000\tb\r\n"},
    {.label = "NumberTooLargeNamesItsLine",
     .arguments = {"--print-key"},
     .input = "ok\nx2147483648\n",
     .exitCode = 1,
     .err = "vesmarin-sort: -:2: '2147483648' is not a valid integer value\n"},
    {.label = "AnyLengthKeysTheValue",
     .arguments = {"--print-key", "--any-length"},
     .input = "x2147483648\n",
     .out = "58000a2147483648\tx2147483648\n"},
    {.label = "NotWithStable",
     .arguments = {"--print-key", "-s"},
     .exitCode = 2,
     .err = "options '--print-key' and '--stable' are incompatible"},
    {.label = "NotWithCheck",
     .arguments = {"--print-key", "-c"},
     .exitCode = 2,
     .err = "options '--print-key' and '--check' are incompatible"},
};
// A10.gif gives 41 for A, 00, the count 02, the digits 10, then 2e474946 for .GIF; letters are
// keyed in upper case. The one digit of a2.gif fills its byte as 20. Leading zeros are not
// counted, so abc0 and ABC000 have count 00 and the same key as ABC, which has no number. An
// expected output is split after "\0" because digits right behind it would be read as part of the
// octal escape.
INSTANTIATE_TEST_SUITE_P(PrintKey, VesmarinSortTest, ::testing::ValuesIn(kPrintKey), LabelName{});

// Keys and fields (-k, -t): the last resort, -r and a key's own r, -u, --check,
// the conversion error's place, the collation order, NUL as separator, and
// the usage errors of key definitions and separators.
const ToolCase kKeys[] = {
    {.label = "NaturalKeyWithTiesAndLastResort",
     .arguments = {"-k2"},
     .input = "3 a10\n2 A2\n1 a02\n",
     .out = "1 a02\n2 A2\n3 a10\n"},
    {.label = "KeyOptionRIgnoresGlobalR",
     .arguments = {"-r", "-k1,1r", "-k2,2"},
     .input = "a 2\nb 1\na 1\n",
     .out = "b 1\na 2\na 1\n"},
    {.label = "KeyWithoutOptionsFollowsGlobalR",
     .arguments = {"-r", "-k1,1", "-k2,2b"},
     .input = "a 2\nb 1\na 1\n",
     .out = "b 1\na 1\na 2\n"},
    {.label = "UniqueOnKeysKeepsTheFirstInInput",
     .arguments = {"-u", "-t", ":", "-k2,2"},
     .input = "x:a1\ny:A01\nz:b\nw:a1\n",
     .out = "x:a1\nz:b\n"},
    {.label = "CheckWithKeys", .arguments = {"-c", "-k2,2"}, .input = "b a2\na a10\n"},
    {.label = "CheckWithKeysUsesTheLastResort",
     .arguments = {"-c", "-k2,2"},
     .input = "b a2\na a2\n",
     .exitCode = 1,
     .err = "vesmarin-sort: -:2: disorder: a a2\n"},
    {.label = "CheckStableWithKeysLeavesItOut",
     .arguments = {"-cs", "-k2,2"},
     .input = "b a2\na a2\n"},
    {.label = "NumberTooLargeInAKeyIsTheError",
     .arguments = {"-k2,2"},
     .input = "a 1\nb 2\nc 99999999999\nd 3\n",
     .exitCode = 1,
     .err = "vesmarin-sort: -:3: '99999999999' is not a valid integer value\n"},
    {.label = "NumberTooLargeOutsideTheKeysIsNone",
     .arguments = {"-k2,2"},
     .input = "99999999999 b\n1 a\n",
     .out = "1 a\n99999999999 b\n"},
    {.label = "NumberTooLargeInAKeyOfAnyLength",
     .arguments = {"--any-length", "-k2,2"},
     .input = "c 99999999999\nb 2\n",
     .out = "b 2\nc 99999999999\n"},
    {.label = "CheckNamesTheLineOfTheNumber",
     .arguments = {"-c", "-k2,2"},
     .input = "a 1\nb 99999999999\n",
     .exitCode = 1,
     .err = "vesmarin-sort: -:2: '99999999999' is not a valid integer value\n"},
    {.label = "CollationKeys",
     .arguments = {"--order=collation", "-t", ",", "-k2,2"},
     .input = "1,b\n2,A\n3,a\n",
     .out = "2,A\n3,a\n1,b\n"},
    {.label = "NulSeparator",
     .arguments = {"-z", "-t", "\\0", "-k1,1"},
     .input = "b\0a\0"s,
     .out = "a\0b\0"s},
    {.label = "SeparatorWithoutKeysChangesNothing",
     .arguments = {"-t", ","},
     .input = "b,1\na,2\n",
     .out = "a,2\nb,1\n"},
    {.label = "GeneralNumericKeyIsRefused",
     .arguments = {"-k2,2g"},
     .exitCode = 2,
     .err = "vesmarin-sort: key '2,2g': option 'g' (general numeric sort) is not supported; "
            "vesmarin-sort compares keys in the natural or the collation order, or as numbers "
            "(n, h): for it, use GNU sort (sort -k 2,2g)\n"},
    {.label = "NumericKey",
     .arguments = {"-t", ",", "-k2,2n"},
     .input = "a,10\nb,9\nc,-1\nd,1.5\ne,x\nf, 1,5\n",
     .out = "c,-1\ne,x\nf, 1,5\nd,1.5\nb,9\na,10\n"},
    {.label = "NumericKeyReversed",
     .arguments = {"-k1,1nr"},
     .input = "2\n10\n-3\n1\n",
     .out = "10\n2\n1\n-3\n"},
    {.label = "NumericWholeLinesThenNaturalNames",
     .arguments = {"-n"},
     .input = "10 b2\n9 z\n10 b10\n010 B3\n",
     .out = "9 z\n10 b10\n10 b2\n010 B3\n"},
    {.label = "HumanNumericUnitsFirst",
     .arguments = {"-h"},
     .input = "1M\n2K\n512\n1.5K\n-1G\n0K\n",
     .out = "-1G\n0K\n512\n1.5K\n2K\n1M\n"},
    {.label = "HumanKeyThenName",
     .arguments = {"-k1,1h", "-k2"},
     .input = "10K\tb2\n1M\ta\n10K\tb10\n10K\tB3\n",
     .out = "10K\tb2\n10K\tB3\n10K\tb10\n1M\ta\n"},
    {.label = "NumericAndHumanKeyLetters",
     .arguments = {"-k1hn"},
     .exitCode = 2,
     .err = "vesmarin-sort: options '-hn' are incompatible\n"},
    {.label = "NumericAndHumanOptions",
     .arguments = {"-n", "-h"},
     .exitCode = 2,
     .err = "vesmarin-sort: options '-hn' are incompatible\n"},
    {.label = "VersionKeyIsRefused",
     .arguments = {"-k1V"},
     .exitCode = 2,
     .err = "option 'V' (version sort)"},
    {.label = "MonthKeyIsRefused",
     .arguments = {"--key=1,1M"},
     .exitCode = 2,
     .err = "option 'M' (month sort)"},
    {.label = "DictionaryKeyIsRefused",
     .arguments = {"-k1d"},
     .exitCode = 2,
     .err = "option 'd' (dictionary order)"},
    {.label = "FieldZero",
     .arguments = {"-k0"},
     .exitCode = 2,
     .err = "field number is zero: invalid field specification '0'"},
    {.label = "CharacterZero",
     .arguments = {"-k1.0"},
     .exitCode = 2,
     .err = "character offset is zero: invalid field specification '1.0'"},
    {.label = "EndCharacterZeroIsTheFieldEnd",
     .arguments = {"-k1,1.0"},
     .input = "b\na\n",
     .out = "a\nb\n"},
    {.label = "NotANumber",
     .arguments = {"-kx"},
     .exitCode = 2,
     .err = "invalid number at field start: invalid count at start of 'x'"},
    {.label = "NotANumberAfterComma",
     .arguments = {"-k1,"},
     .exitCode = 2,
     .err = "invalid number after ',': invalid count at start of ''"},
    {.label = "StrayCharacter",
     .arguments = {"-k1.2.3"},
     .exitCode = 2,
     .err = "stray character in field spec: invalid field specification '1.2.3'"},
    {.label = "KeyWithoutValue",
     .arguments = {"-k"},
     .exitCode = 2,
     .err = "option requires an argument -- 'k'"},
    {.label = "EmptyTab",
     .arguments = {"-t", ""},
     .exitCode = 2,
     .err = "vesmarin-sort: empty tab\n"},
    {.label = "MultiCharacterTab",
     .arguments = {"-t", "ab"},
     .exitCode = 2,
     .err = "multi-character tab 'ab'"},
    {.label = "IncompatibleTabs",
     .arguments = {"-t", "a", "-t", "b"},
     .exitCode = 2,
     .err = "incompatible tabs"},
    {.label = "PrintKeyTakesNoKeys",
     .arguments = {"--print-key", "-k2"},
     .exitCode = 2,
     .err = "options '--print-key' and '--key' are incompatible"},
};
// With -r -k1,1 -k2,2b the first key has no letters and follows -r, so b comes first; the second
// has a letter of its own and stays ascending, so "a 1" comes before "a 2". Lines with equal keys
// are compared whole as the last resort. After -n, "10 b10", "10 b2" and "010 B3" all count as 10,
// and so does their first number in the natural order; the rest is text, which gives b10, b2, B3.
// -s leaves this last step out.
INSTANTIATE_TEST_SUITE_P(Keys, VesmarinSortTest, ::testing::ValuesIn(kKeys), LabelName{});

// The test walks through the tool's own option table, so an option added there without a place in
// the help text fails here.
TEST(VesmarinSortHelpTest, ShowsTheUsageAndEveryOption) {
  const ToolRun run = RunTool(kTool, {"--help"}, "", {"LC_ALL=C"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("Usage: vesmarin-sort")) << run.out;
  // Every option of the tool's table, as the table spells it, and every word
  // its values may be.
  for (const vesmarin::cli::OptionSpec& option : vesmarin::cli::OptionTable()) {
    const std::string label = vesmarin::cli::OptionLabel(option);
    EXPECT_NE(run.out.find(label), std::string::npos) << label;
    // words is null for an option whose values are not a fixed list, so it must be checked before
    // it is called.
    if (option.words == nullptr) continue;
    for (const std::string_view word : option.words()) {
      EXPECT_NE(run.out.find(word), std::string::npos) << label << ": " << word;
    }
  }
}

// A list long enough to be sorted on several threads comes out as the
// library's sequential sort leaves it, in both orders.
TEST(VesmarinSortLargeTest, LongListsComeOutAsTheSequentialSortLeavesThem) {
  // The generated names are used twice, as the tool's standard input and as the content of the
  // list that gives the expected result.
  const std::vector<std::string> names =
      vesmarin::testing::GenerateNames(60000, 2024, vesmarin::testing::NameMix{0.1, 0.5});
  const std::string text = vesmarin::testing::JoinLines(names);
  for (const bool natural : {true, false}) {
    // The reference is sorted inside the test process in the same locale as the tool is told to
    // use. CustomSort with CustomCompare is the natural order, and Sort the collation order.
    TStringList list;
    list.SetLocale("en_US");
    list.SetText(text);
    natural ? list.CustomSort(CustomCompare) : list.Sort();
    // On Windows the user's locale is a setting of the system: it is named.
    const ToolRun run = RunTool(
        kTool, {"--crlf", "--locale=en_US", natural ? "--order=natural" : "--order=collation"},
        text, {"LC_ALL=en_US.UTF-8"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // The comparison is byte for byte, so names that compare equal must also come out in the same
    // places, and the tool gets --crlf to match the line ends of Text(). EXPECT_TRUE is used
    // because EXPECT_EQ would print both long texts on a difference.
    EXPECT_TRUE(run.out == list.Text()) << (natural ? "natural" : "collation") << " order differs";
  }
}

// With a stack limit of about 1 GB, each thread asks for that much address
// space, so under a 2.5 GB limit hardly any thread starts: the work is done on
// those that did, or, when memory runs out, the tool says so in one line.
// The sanitizers' runtime cannot start under such a limit.
TEST(VesmarinSortLimitsTest, ThreadsThatCannotStartLeaveTheWorkToOthers) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no ulimit: a process's stack and address space are not limited so";
#elif defined(VESMARIN_SANITIZED)
  GTEST_SKIP() << "the sanitizers' runtime cannot start under a 2.5 GB address space limit";
#else
  const std::vector<std::string> names =
      vesmarin::testing::GenerateNames(200000, 31, vesmarin::testing::NameMix{0.1, 0.3});
  const TempDir dir;
  const std::string path = dir.Write("names.txt", vesmarin::testing::JoinLines(names));
  for (const bool natural : {true, false}) {
    TStringList list;
    list.SetLocale("en_US");
    for (const std::string& name : names) list.Add(name);
    natural ? list.CustomSort(CustomCompare) : list.Sort();
    // ulimit counts in units of 1024 bytes here. The && keeps the tool from running when a limit
    // could not be set, and exec replaces the shell with the tool, so the exit code and the
    // messages are the tool's own. The limits apply to that process alone and not to the test.
    const std::string command = "ulimit -s 1000000 && ulimit -v 2500000 && exec '" + kTool +
                                "' --crlf " + (natural ? "" : "--order=default ") + "'" + path +
                                "'";
    const ToolRun run = RunTool("/bin/sh", {"-c", command}, "", {"LC_ALL=en_US.UTF-8"});
    // Either ending is accepted, as it depends on how much fits under the limit. Running out of
    // memory must leave standard output empty, though: part of a list would look like a result.
    if (run.exitCode == 2) {
      EXPECT_EQ(run.err, "vesmarin-sort: out of memory\n");
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(run.out == list.Text())
          << (natural ? "natural" : "collation") << " order differs";
    }
  }
#endif
}

// Opening at the end makes tellg() give the size, and in binary mode that is exactly the number of
// bytes read() delivers. The file must exist, as the size comes from the opened stream.
std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// --any-length: first numbers of 10 to 10^6 digits, with leading zeros,
// come out by value; without it the first one that does not fit is the error.
TEST(VesmarinSortAnyLengthTest, NumbersOfAnyLengthCompareByValue) {
  const std::string million(1000000, '7');
  // Written in ascending order of value, so the list is also the expected output. The fifth name
  // has 1000 zeros before its 21 digits, 1021 in all, and still comes before the sixth with its
  // 1000 digits: comparing lengths works only once leading zeros are left out. The last two differ
  // by one digit in length, at a million digits. The capital X in the fourth makes no difference
  // to the order.
  const std::vector<std::string> byValue{
      "x9.txt",
      "x0004294967296.txt",
      "x99999999999.txt",
      "X100000000000000000000.txt",
      std::string("x").append(1000, '0').append("100000000000000000001.txt"),
      std::string("x").append(999, '1').append("0.txt"),
      "x" + million + ".txt",
      "x1" + million + ".txt",
  };
  std::string input;
  // Each of the eight positions appears once, out of order. Position 6, the name with a million
  // sevens, comes first.
  for (const std::size_t k : {6u, 2u, 7u, 0u, 4u, 1u, 5u, 3u}) input += byValue[k] + "\n";
  std::string expected;
  for (const std::string& name : byValue) expected += name + "\n";
  // No two of the names have equal values, so both ways of sorting must give the same output.
  for (const bool stable : {false, true}) {
    std::vector<std::string> arguments{"--any-length"};
    if (stable) arguments.push_back("--stable");
    const ToolRun run = RunTool(kTool, arguments, input, {"LC_ALL=C"});
    EXPECT_EQ(run.exitCode, 0) << stable;
    EXPECT_EQ(run.err, "") << stable;
    EXPECT_TRUE(run.out == expected) << (stable ? "stable: " : "") << "not in order of value";
  }
  // The same input without --any-length. Its first line is the name with a million digits, so that
  // is the number the message is expected to show.
  const ToolRun run = RunTool(kTool, {}, input, {"LC_ALL=C"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // The error line names a run of a million digits by its first ones and
  // its length, not whole.
  EXPECT_NE(run.err.find("...' (100000"), std::string::npos) << run.err.substr(0, 200);
  EXPECT_NE(run.err.find(" digits) is not a valid integer value\n"), std::string::npos)
      << run.err.substr(0, 200);
  // Also bounds the whole of standard error, so the digits cannot appear in full anywhere in it.
  EXPECT_LT(run.err.size(), 200u);
}

// Names in a Latin-1 locale collate as that locale's letters, not all as
// U+FFFD. The locale is generated when the test runs as root.
TEST(VesmarinSortCodeSetTest, Latin1NamesCollateAsTheirLetters) {
#ifdef _WIN32
  GTEST_SKIP() << "names are UTF-8 on Windows: a POSIX locale's code set does not apply";
#else
  const std::string locale = "fr_FR.ISO-8859-1";
  // "locale charmap" prints the code set in effect under LC_ALL. When the locale is not installed,
  // that is not ISO-8859-1, grep finds nothing and the command ends with a nonzero status.
  if (std::system(
          ("LC_ALL=" + locale + " locale charmap 2>/dev/null | grep -q ISO-8859-1").c_str()) != 0) {
    // localedef installs into the system's locale directory, which takes root. For any other user
    // the || ends the condition before the command is run, and the test is skipped.
    if (::geteuid() != 0 ||
        std::system(("localedef -i fr_FR -f ISO-8859-1 " + locale + " >/dev/null 2>&1").c_str()) !=
            0) {
      GTEST_SKIP() << "the locale " << locale << " is not installed and cannot be generated here";
    }
  }
  // zoo, Été, eclat, éclair, Ecole in ISO-8859-1.
  const std::string input = "zoo\n\xc9t\xe9\neclat\n\xe9\x63lair\nEcole\n";
  std::vector<std::string> environment = {"LC_ALL=" + locale};
  // A locale the build made in its own tree is found through LOCPATH.
  if (const char* path = std::getenv("LOCPATH")) {
    environment.push_back(std::string("LOCPATH=") + path);
  }
  const ToolRun run = RunTool(kTool, {"--order=collation"}, input, environment);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "\xe9\x63lair\neclat\nEcole\n\xc9t\xe9\nzoo\n");
#endif
}

// -o names one of the inputs: it is read whole before it is replaced.
TEST(VesmarinSortOutputTest, OutputMayNameAnInput) {
  const TempDir dir;
  const std::string first = dir.Write("first.txt", "b\na10\n");
  const std::string second = dir.Write("second.txt", "a9\n");
  // The first path is given twice, as the value of -o and as an input. Had the output been emptied
  // before reading, b and a10 would be missing from the result.
  const ToolRun run = RunTool(kTool, {"-o", first, first, second}, "", {"LC_ALL=C"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(first), "a9\na10\nb\n");
}

// Files named beyond ASCII are read and replaced by those names, given in
// UTF-8.
TEST(VesmarinSortOutputTest, FileNamesBeyondAscii) {
  const TempDir dir;
  const std::string input = dir.Write("\xc3\xa9t\xc3\xa9 \xe2\x82\xac.txt", "b\na10\na9\n");
  // The output exists beforehand, so the run has to replace a file under this name and not just
  // create one.
  const std::string output = dir.Write("\xd0\xb8\xd0\xbc\xd1\x8f.txt", "old\n");
  const ToolRun run = RunTool(kTool, {"-o", output, input}, "", {"LC_ALL=en_US.UTF-8"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(output), "a9\na10\nb\n");
  // Only the file named by -o may change; the input keeps its order.
  EXPECT_EQ(ReadFile(input), "b\na10\na9\n");
}

// A full device: the write error, exit 2, and with -o nothing else is left
// behind; also for an output of many blocks, filled by threads while the
// first is being written, which end with it.
TEST(VesmarinSortOutputTest, FullDeviceIsAWriteError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no /dev/full, no device that is always full";
#else
  const TempDir dir;
  std::string many;
  // 7919 has no factor in common with 400000, so k * 7919 % 400000 takes each value from 0 to
  // 399999 once, in scrambled order. The product reaches about 3.2 billion, beyond a 32-bit int,
  // hence the 64-bit counter.
  for (std::int64_t k = 0; k < 400000; ++k) {
    many += "name " + std::to_string(k * 7919 % 400000) + ".txt\n";
  }
  // Both files are written before the loop starts, and each is run with both commands, so four
  // runs are checked.
  for (const std::string& input : {dir.Write("names.txt", "b\na\n"), dir.Write("many.txt", many)}) {
    // In the first command the shell opens the device and the tool sees only its standard output;
    // in the second the tool opens it by name. Every write to /dev/full fails for lack of space.
    for (const std::string& command :
         {"exec '" + kTool + "' --parallel=4 '" + input + "' > /dev/full",
          "exec '" + kTool + "' --parallel=4 -o /dev/full '" + input + "'"}) {
      const ToolRun run = RunTool("/bin/sh", {"-c", command}, "", {"LC_ALL=C"});
      EXPECT_EQ(run.exitCode, 2) << command;
      // GNU sort's words, the output named as it names it.
      const std::string name = command.ends_with("/dev/full") ? "'standard output'" : "/dev/full";
      // The whole of standard error is compared, so the failure may be reported only once, however
      // many threads were at work. The redirected command is told from the other by its ending:
      // the one with -o ends in the quoted input path.
      EXPECT_EQ(run.err, "vesmarin-sort: write failed: " + name + ": No space left on device\n")
          << command;
    }
  }
#endif
}

// A file-size limit makes writing the -o file fail with a message, where the
// signal it raises would otherwise end the tool; the target stays as it was
// and no temporary file is left beside it.
TEST(VesmarinSortOutputTest, FileSizeLimitIsAWriteError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file-size limit";
#elif defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's runtime writes a file as the tool starts, which a "
                  "file-size limit of 0 forbids";
#else
  const TempDir dir;
  const std::string input = dir.Write("names.txt", "b\na\n");
  const std::string kept = dir.Write("kept.txt", "old\n");
  // The limit is set in the shell that becomes the tool, after the test has written its own files.
  // It applies to regular files and not to pipes, so the error message still gets through. Going
  // over it raises SIGXFSZ, which ends a process by default; with the signal ignored or handled,
  // the write fails with "File too large" instead.
  const ToolRun run = RunTool(
      "/bin/sh", {"-c", "ulimit -f 0; exec '" + kTool + "' -o '" + kept + "' '" + input + "'"}, "",
      {"LC_ALL=C"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "vesmarin-sort: write failed: " + kept + ": File too large\n");
  EXPECT_EQ(ReadFile(kept), "old\n");
  const auto files = std::filesystem::directory_iterator(PathOf(dir.Path()));
  // The two entries are names.txt and kept.txt; a third would be a temporary file left behind.
  EXPECT_EQ(std::distance(std::filesystem::begin(files), std::filesystem::end(files)), 2);
#endif
}

// A budget far below the input: the names go through runs in temporary files
// in the folder of -T, on every system, and none is left there afterwards.
TEST(VesmarinSortBudgetTest, RunsInTemporaryFilesGiveTheOrder) {
  const TempDir dir;
  // Kept apart from the directory with the input, so that anything found in it after a run must
  // come from the tool.
  const TempDir temporary;
  std::string input;
  std::string ascending;
  std::string descending;
  for (int k = 3000; k >= 1; --k) input.append("n").append(std::to_string(k)).append("\n");
  for (int k = 1; k <= 3000; ++k) ascending.append("N").append(std::to_string(k)).append("\n");
  for (int k = 3000; k >= 1; --k) descending.append("N").append(std::to_string(k)).append("\n");
  // Each name twice, in two cases, so that the runs hold ties.
  std::string upper = input;
  for (char& c : upper) c = c == 'n' ? 'N' : c;
  // The capitals come first as one block, then the small letters. Each block is 16893 bytes, so N5
  // and n5 lie further apart than the 16K budget, and their order has to survive the merging of
  // runs. The whole file is 33786 bytes.
  const std::string file = dir.Write("names.txt", upper + input);
  for (const bool reverse : {false, true}) {
    std::vector<std::string> arguments = {
        "-s", "-S", "16K", "--batch-size=3", "-T", temporary.Path(), file};
    // -r turns the numbers round but, together with -s, not the pairs, so the expected text below
    // is built in the same way for both passes.
    if (reverse) arguments.insert(arguments.begin(), "-r");
    const ToolRun run = RunTool(kTool, arguments, "", {"LC_ALL=C"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // -s keeps N before n in each pair, as in the input.
    std::string expected;
    const std::string& order = reverse ? descending : ascending;
    for (std::size_t begin = 0; begin < order.size();) {
      // The + 1 takes the newline into the line. Every line of both lists ends in one, so find
      // always succeeds and the loop stops exactly at the end.
      const std::size_t end = order.find('\n', begin) + 1;
      const std::string line = order.substr(begin, end - begin);
      // "N10\n" becomes "N10\nn10\n": the line itself, then the same line with a small n.
      expected += line + "n" + line.substr(1);
      begin = end;
    }
    EXPECT_TRUE(run.out == expected) << (reverse ? "-r" : "");
    const auto left = std::filesystem::directory_iterator(PathOf(temporary.Path()));
    // Checked in both passes, as the directory is used again for the second.
    EXPECT_EQ(std::distance(std::filesystem::begin(left), std::filesystem::end(left)), 0);
  }
}

// A sort that fails leaves the -o file as it was.
TEST(VesmarinSortOutputTest, FailedSortLeavesTheOutputAsItWas) {
  const TempDir dir;
  const std::string kept = dir.Write("kept.txt", "old\n");
  const std::string bad = dir.Write("bad.txt", "a\nA2147483648\n");
  // The input needs its two names: a number is converted only when names are compared, and a
  // single name would pass.
  const ToolRun run = RunTool(kTool, {"-o", kept, bad}, "", {"LC_ALL=C"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReadFile(kept), "old\n");
  // No temporary file is left beside it.
  const auto files = std::filesystem::directory_iterator(PathOf(dir.Path()));
  // Just kept.txt and bad.txt.
  EXPECT_EQ(std::distance(std::filesystem::begin(files), std::filesystem::end(files)), 2);
}

// The reader goes away after a few bytes: the tool ends by SIGPIPE, as GNU
// sort does, without a message; on Windows, which has no SIGPIPE, it is a
// write error.
TEST(VesmarinSortPipeTest, ClosedOutputEndsBySigpipe) {
  const TempDir dir;
  // 200000 lines are more than a pipe usually buffers, so the tool is still writing when the
  // reader closes its end after 10 bytes. With a short list it could finish before that and exit
  // normally.
  const std::string path = dir.Write(
      "names.txt", vesmarin::testing::JoinLines(vesmarin::testing::GenerateNames(200000, 7)));
  for (const char* order : {"--order=custom", "--order=default"}) {
    const testing::ToolRun run =
        testing::RunToolClosingOutput(kTool, {order, path}, 10, {"LC_ALL=en_US.UTF-8"});
#ifdef _WIN32
    EXPECT_EQ(run.exitCode, 2) << order;
    EXPECT_EQ(run.err, "vesmarin-sort: write failed: 'standard output': Broken pipe\n") << order;
#else
    // The tool must die of the signal itself; an exit code of its own would not pass here.
    EXPECT_EQ(run.signal, SIGPIPE) << order;
    EXPECT_EQ(run.err, "") << order;
#endif
    EXPECT_EQ(run.out.size(), 10u) << order;
  }
}

}  // namespace
}  // namespace vesmarin::cli
