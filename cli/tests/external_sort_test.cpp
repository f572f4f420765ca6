// vesmarin-sort beyond its memory budget, as a process: a budget of a few KiB
// and merges of two runs at a time give the bytes, exit code and message of
// the run without a budget, over a table of inputs and options, for names
// and for lines sorted by keys; the
// temporary folder is left empty after success, after every error and after
// the signals that end the tool mid-merge (on Windows: after the tool is
// killed mid-merge); the folder's failures, the compress program's, and the
// memory the exact order of ties needs. The compress program is the tests'
// own (test_compressor.cpp), built for the system under test.
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "name_generator.h"
#include "test_folder.h"
#include "tool_process.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace vesmarin::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::RunTool;
using testing::ToolRun;

const std::string kTool = VESMARIN_SORT_PATH;
const std::string kCompressor = VESMARIN_TEST_COMPRESSOR_PATH;
const std::vector<std::string> kTiny = {"-S", "4K", "--batch-size=2"};

#ifdef _WIN32
constexpr char kPathSeparator = ';';
#else
constexpr char kPathSeparator = ':';
#endif

// PATH holding the tests' compress program, which is then found by its bare
// name (on Windows without ".exe").
std::string CompressorPath() {
  return "PATH=" + fs::path(kCompressor).parent_path().string() + kPathSeparator +
         fs::path(kTool).parent_path().string();
}
std::string CompressorName() {
  return fs::path(kCompressor).stem().string();
}

using Folder = testing::TestFolder;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// Names that tie in many ways: letter case, leading zeros, equal bytes.
std::string Ties(std::size_t count) {
  static const char* const kPrefixes[] = {"a", "A", "img_", "IMG_", "", "b.", "B."};
  static const char* const kNumbers[] = {"", "1", "01", "001", "7", "10", "2"};
  static const char* const kSuffixes[] = {"", ".gif", ".GIF", "x", "X"};
  std::string text;
  std::uint64_t state = 12345;
  for (std::size_t k = 0; k < count; ++k) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    text += kPrefixes[(state >> 33) % 7];
    text += kNumbers[(state >> 40) % 7];
    text += kSuffixes[(state >> 50) % 5];
    text += '\n';
  }
  return text;
}

// Names whose equal names are of the same bytes: each of `count` numbers,
// three times, in a scrambled order.
std::string RepeatedTexts(std::size_t count) {
  std::string text;
  for (int copy = 0; copy < 3; ++copy) {
    for (std::size_t k = 0; k < count; ++k) {
      // Appended piece by piece: GCC 12 at -O3 warns of "n" + std::string.
      text += 'n';
      text += std::to_string((k * 7919) % count);
      text += '\n';
    }
  }
  return text;
}

struct Shape {
  const char* label;
  std::string text;
};

const Shape kShapes[] = {
    {"Realistic", vesmarin::testing::JoinLines(vesmarin::testing::GenerateNames(3000, 7))},
    {"Ties", Ties(4000)},
    {"CrLfAndLoneCr", "b10\r\na2\rA02\r\n\r\nx\n\rB10\r" + Ties(800)},
    {"LongerThanTheBudget", std::string(9000, 'q') + "\n" + Ties(500) + std::string(5000, 'Q')},
    {"SortedAlready", "a1\na2\na3\nA3\nb\nB\nc10\n"s + std::string(3000, 'z') + "\n"},
    {"NumberTooLarge", Ties(1500) + "A2147483648.gif\n" + Ties(1500) + "b99999999999\n"},
    // The first name and the pivot (the middle one, at (1501 - 1) / 2) tie,
    // both too large: the sort's first comparison raises the first name's
    // error, line 1.
    {"TooLargeTiedWithThePivot", "n2147483648\n" + Ties(749) + "N2147483648\n" + Ties(750)},
    {"RepeatedTexts", RepeatedTexts(1500)},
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
    {"Collation", {"--order=collation"}},
    {"CollationReverseUnique", {"--order=collation", "-r", "-u"}},
    {"CollationStable", {"--order=collation", "-s"}},
    {"ZeroTerminated", {"-z"}},
    {"CrLf", {"--crlf", "--any-length"}},
    {"Check", {"-c"}},
    {"CheckQuiet", {"-C", "-u"}},
    {"Merge", {"-m"}},
    {"OneThread", {"--parallel=1"}},
    {"Compressed", {"--compress-program=" + CompressorName()}},
    {"CompressedReverseUnique", {"--compress-program=" + CompressorName(), "-r", "-u"}},
};

// The input on standard input and as two files (one of them empty; --check
// takes the one file), with -o in the second case: the same bytes, message and exit code as without
// a budget, and nothing left in the temporary folder.
void ExpectTheBytesOfTheUnboundedRun(const Shape& shape, const OptionSet& set) {
  const Folder folder;
  const Folder temporary;
  const std::string file = folder.Write("names", shape.text);
  const std::string empty = folder.Write("empty", "");
  const std::vector<std::string> environment = {"LC_ALL=en_US.UTF-8", CompressorPath()};
  const ToolRun whole = RunTool(kTool, set.options, shape.text, environment);

  std::vector<std::string> piped = set.options;
  piped.insert(piped.end(), kTiny.begin(), kTiny.end());
  piped.insert(piped.end(), {"-T", temporary.Path()});
  const ToolRun runs = RunTool(kTool, piped, shape.text, environment);
  EXPECT_EQ(runs.exitCode, whole.exitCode);
  EXPECT_EQ(runs.err, whole.err);
  EXPECT_TRUE(runs.out == whole.out) << "the output differs";
  EXPECT_EQ(temporary.Entries(), std::vector<std::string>{});

  const bool check = !set.options.empty() &&
                     (set.options.front().starts_with("-c") || set.options.front() == "-C");
  std::vector<std::string> files = set.options;
  files.insert(files.end(), kTiny.begin(), kTiny.end());
  files.insert(files.end(), {"-T", temporary.Path(), "-T", temporary.Path()});
  const std::string output = folder.Path() + "/out";
  // --check reads one file, as GNU sort's does.
  if (check) {
    files.push_back(file);
  } else {
    files.insert(files.end(), {empty, file, "-o", output});
  }
  const ToolRun named = RunTool(kTool, files, "", environment);
  std::string expectedError = whole.err;
  if (const std::size_t at = expectedError.find("-:"); at != std::string::npos) {
    expectedError.replace(at, 1, file);
  }
  EXPECT_EQ(named.exitCode, whole.exitCode);
  EXPECT_EQ(named.err, expectedError);
  if (!check && whole.exitCode == 0) {
    EXPECT_TRUE(Contents(output) == whole.out);
  }
  if (whole.exitCode != 0) {
    EXPECT_FALSE(fs::exists(output));
  }
  EXPECT_EQ(temporary.Entries(), std::vector<std::string>{});
}

class BudgetTest : public ::testing::TestWithParam<std::tuple<Shape, OptionSet>> {};

TEST_P(BudgetTest, GivesTheBytesOfTheUnboundedRun) {
  ExpectTheBytesOfTheUnboundedRun(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Shapes, BudgetTest,
                         ::testing::Combine(::testing::ValuesIn(kShapes),
                                            ::testing::ValuesIn(kOptionSets)),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).label) +
                                  std::get<1>(param.param).label;
                         });

// Lines of three fields, SIZE<TAB>NAME<TAB>MARK, that tie in many ways: on
// the size's value (1, 01), on the name's order and letter case, on the
// mark's case, as whole lines; with empty and missing fields, separators at
// either end, blanks inside fields, and bytes 01 and FF.
std::string FieldTies(std::size_t count) {
  static const char* const kSizes[] = {"", "1", "01", "10", "2", "007", " 3"};
  static const char* const kMarks[] = {"", "x", "X", "x\t", "a b"};
  static const char* const kOdd[] = {"", "\t", "\t\t", "z", "\tz", "1\x01\t\xff", "  a b\t c"};
  const std::string names = Ties(count);
  std::string text;
  std::uint64_t state = 777;
  for (std::size_t begin = 0, end; (end = names.find('\n', begin)) != std::string::npos;
       begin = end + 1) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    if ((state >> 60) == 0) {
      text += kOdd[(state >> 33) % 7];
    } else {
      text += kSizes[(state >> 33) % 7];
      text += '\t';
      text.append(names, begin, end - begin);
      if ((state >> 45) % 4 != 0) {
        text += '\t';
        text += kMarks[(state >> 50) % 5];
      }
    }
    text += '\n';
  }
  return text;
}

const Shape kKeyedShapes[] = {
    {"FieldTies", FieldTies(4000)},
    {"LongerThanTheBudget", std::string(9000, 'q') + "\t" + std::string(4000, 'r') + "\n" +
                                FieldTies(500) + "1\t" + std::string(5000, 'Q')},
    // A number too large in the first and second fields, and one after them
    // that no key reaches.
    {"NumberTooLarge", FieldTies(1200) + "3\tb\t99999999999\n" + FieldTies(300) +
                           "2\tA2147483648.gif\tx\n" + FieldTies(300) + "5000000000\tb\n" +
                           FieldTies(300)},
};

const OptionSet kKeyedOptionSets[] = {
    {"Name", {"-t", "\t", "-k2,2"}},
    {"NameStable", {"-t", "\t", "-k2,2", "-s"}},
    {"NameReverse", {"-t", "\t", "-k2,2", "-r"}},
    {"NameReverseStable", {"-t", "\t", "-k2,2", "-r", "-s"}},
    {"NameUnique", {"-t", "\t", "-k2,2", "-u"}},
    {"NameReverseUnique", {"-t", "\t", "-k2,2", "-r", "-u"}},
    {"NameAnyLength", {"-t", "\t", "-k2,2", "--any-length"}},
    {"SizeThenMarkReversed", {"-t", "\t", "-k1,1", "-k3,3r"}},
    {"MarkThenSizeAllReversed", {"-t", "\t", "-k3,3", "-k1,1", "-r"}},
    {"OwnOptionsAgainstReverse", {"-t", "\t", "-k2,2f", "-k1,1", "-r"}},
    {"NameToTheEnd", {"-t", "\t", "-k2"}},
    {"CharactersOfTheName", {"-t", "\t", "-k2.2,2.4"}},
    {"BlankFields", {"-k2b,2", "-k1,1r"}},
    {"Collation", {"--order=collation", "-t", "\t", "-k2,2"}},
    {"CollationReverseUnique", {"--order=collation", "-t", "\t", "-k2,2", "-r", "-u"}},
    {"CollationStableSeveral", {"--order=collation", "-t", "\t", "-k3,3", "-k2,2r", "-s"}},
    {"ZeroTerminated", {"-z", "-t", "\t", "-k2,2"}},
    {"Check", {"-c", "-t", "\t", "-k2,2"}},
    {"CheckQuietUnique", {"-C", "-u", "-t", "\t", "-k1,1"}},
    {"Merge", {"-m", "-t", "\t", "-k2,2"}},
    {"MergeReverse", {"-m", "-r", "-t", "\t", "-k2,2"}},
    {"OneThread", {"--parallel=1", "-t", "\t", "-k2,2"}},
};

class KeyedBudgetTest : public ::testing::TestWithParam<std::tuple<Shape, OptionSet>> {};

// Lines sorted by keys, each option set on each shape; with -z, the lines
// end with NUL bytes.
TEST_P(KeyedBudgetTest, GivesTheBytesOfTheUnboundedRun) {
  Shape shape = std::get<0>(GetParam());
  const OptionSet& set = std::get<1>(GetParam());
  if (std::find(set.options.begin(), set.options.end(), "-z") != set.options.end()) {
    std::replace(shape.text.begin(), shape.text.end(), '\n', '\0');
  }
  ExpectTheBytesOfTheUnboundedRun(shape, set);
}

INSTANTIATE_TEST_SUITE_P(Shapes, KeyedBudgetTest,
                         ::testing::Combine(::testing::ValuesIn(kKeyedShapes),
                                            ::testing::ValuesIn(kKeyedOptionSets)),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).label) +
                                  std::get<1>(param.param).label;
                         });

// The same bytes at every budget, through a compress program too, found
// through PATH: the tests' own and, on Linux, gzip.
TEST(BudgetSizesTest, EveryBudgetGivesTheSameBytes) {
  const Folder temporary;
  const std::string text = Ties(20000);
  const ToolRun whole = RunTool(kTool, {}, text, {});
  ASSERT_EQ(whole.exitCode, 0);
  for (const char* size : {"16K", "100K", "1M", "50%"}) {
    for (const char* batch : {"2", "3", "16"}) {
      const ToolRun run =
          RunTool(kTool, {"-S", size, "--batch-size", batch, "-T", temporary.Path()}, text, {});
      EXPECT_EQ(run.exitCode, 0) << size << " " << batch << run.err;
      EXPECT_TRUE(run.out == whole.out) << size << " " << batch;
    }
  }
  struct Compressor {
    std::string program;
    std::string path;
  };
  std::vector<Compressor> compressors = {{CompressorName(), CompressorPath()}};
#ifndef _WIN32
  compressors.push_back({"gzip", "PATH=/usr/bin:/bin"});
#endif
  for (const Compressor& compressor : compressors) {
    for (const char* batch : {"2", "16"}) {
      const ToolRun compressed =
          RunTool(kTool,
                  {"-S", "16K", "--batch-size", batch, "--compress-program=" + compressor.program,
                   "-T", temporary.Path()},
                  text, {compressor.path});
      EXPECT_EQ(compressed.exitCode, 0) << compressor.program << " " << compressed.err;
      EXPECT_TRUE(compressed.out == whole.out) << compressor.program << " " << batch;
    }
  }
  EXPECT_EQ(temporary.Entries(), std::vector<std::string>{});
}

// Lines by keys: the same bytes at every budget, on every number of
// threads, through a compress program too.
TEST(BudgetSizesTest, EveryBudgetGivesTheSameBytesByKeys) {
  const Folder temporary;
  const std::string text = FieldTies(20000);
  for (const std::vector<std::string>& keys :
       {std::vector<std::string>{"-t", "\t", "-k2,2"},
        std::vector<std::string>{"-t", "\t", "-k1,1", "-k2,2r", "-r"}}) {
    const ToolRun whole = RunTool(kTool, keys, text, {});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    for (const char* size : {"16K", "100K", "1M", "50%"}) {
      for (const char* batch : {"2", "3", "16"}) {
        for (const char* parallel : {"1", "4"}) {
          std::vector<std::string> options = keys;
          options.insert(options.end(), {"-S", size, "--batch-size", batch, "--parallel", parallel,
                                         "-T", temporary.Path()});
          const ToolRun run = RunTool(kTool, options, text, {});
          EXPECT_EQ(run.exitCode, 0) << size << " " << batch << " " << parallel << run.err;
          EXPECT_TRUE(run.out == whole.out) << size << " " << batch << " " << parallel;
        }
      }
    }
    std::vector<std::string> compressed = keys;
    compressed.insert(compressed.end(), {"-S", "16K", "--compress-program=" + CompressorName(),
                                         "-T", temporary.Path()});
    const ToolRun run = RunTool(kTool, compressed, text, {CompressorPath()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out == whole.out);
  }
  EXPECT_EQ(temporary.Entries(), std::vector<std::string>{});
}

// Few descriptors left (ulimit -n): fewer runs merged at once, fewer ranges
// side by side, the same bytes.
TEST(BudgetSizesTest, FewDescriptorsGiveTheSameBytes) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no ulimit: a process's handles are not limited so";
#else
  const Folder temporary;
  const std::string text = Ties(20000);
  const ToolRun whole = RunTool(kTool, {}, text, {});
  ASSERT_EQ(whole.exitCode, 0);
  const ToolRun run = RunTool(
      "/bin/sh", {"-c", "ulimit -n 20; exec '" + kTool + "' -S 16K -T '" + temporary.Path() + "'"},
      text, {});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out == whole.out);
  EXPECT_EQ(temporary.Entries(), std::vector<std::string>{});
#endif
}

struct FolderCase {
  const char* label;
  std::string folder;  // "@file": a regular file of the test's
  std::string reason;
};

class TemporaryFolderTest : public ::testing::TestWithParam<FolderCase> {};

// A folder where no temporary file can be made: one line naming it, exit 2,
// nothing written, the -o target as it was.
TEST_P(TemporaryFolderTest, IsOneLineAndNothingWritten) {
  const FolderCase& c = GetParam();
  const Folder folder;
  const std::string target = folder.Write("target", "old\n");
  const std::string where = c.folder == "@file" ? folder.Write("plain", "x") : c.folder;
#ifdef _WIN32
  if (c.folder == "/sys") GTEST_SKIP() << "Windows has no folder that refuses even its owner";
#else
  if (c.folder == "/sys" && !fs::is_directory("/sys")) GTEST_SKIP() << "no /sys here";
#endif
  const ToolRun run = RunTool(kTool, {"-S", "4K", "-T", where, "-o", target}, Ties(2000), {});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.starts_with("vesmarin-sort: cannot create temporary file in '" + where +
                                  "': " + c.reason))
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Contents(target), "old\n");
}

const FolderCase kFolderCases[] = {
    {"Missing", "/nonexistent/vesmarin", "No such file or directory"},
#ifdef _WIN32
    // Windows finds no folder on a path through a file.
    {"NotAFolder", "@file", "No such file or directory"},
#else
    {"NotAFolder", "@file", "Not a directory"},
#endif
    // sysfs refuses new files even to root.
    {"NotWritable", "/sys", ""},
};

INSTANTIATE_TEST_SUITE_P(Folders, TemporaryFolderTest, ::testing::ValuesIn(kFolderCases),
                         [](const auto& param) { return std::string(param.param.label); });

// A full folder: a small tmpfs, where the test may mount one.
TEST(TemporaryFolderTest, FullFolderIsOneLine) {
#ifdef _WIN32
  GTEST_SKIP() << "a small full folder needs a tmpfs mount, which Windows has not";
#else
  const Folder mount;
  if (::mount("tmpfs", mount.Path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                 << "): the full folder is not tried";
  }
  const Folder folder;
  const std::string target = folder.Write("target", "old\n");
  const ToolRun run =
      RunTool(kTool, {"-S", "64K", "-T", mount.Path(), "-o", target}, Ties(200000), {});
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(mount.Path())) left.push_back(entry.path());
  ::umount(mount.Path().c_str());
  EXPECT_EQ(run.exitCode, 2);
  // GNU sort's words for a temporary file that cannot be written.
  EXPECT_TRUE(
      run.err.starts_with("vesmarin-sort: write failed: " + mount.Path() + "/vesmarin-sort-"))
      << run.err;
  EXPECT_TRUE(run.err.ends_with(": No space left on device\n")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  EXPECT_EQ(Contents(target), "old\n");
  EXPECT_EQ(left, std::vector<std::string>{});
#endif
}

struct CompressCase {
  const char* label;
  std::string program;  // "@missing": a path to nothing; "@bare": the
                        // tests' program by its name through PATH; else a
                        // file of this name in the test's folder, or the
                        // tests' program where empty
  std::string mode;     // VESMARIN_TEST_ZIP
  std::string error;
};

class CompressProgramTest : public ::testing::TestWithParam<CompressCase> {};

TEST_P(CompressProgramTest, FailureIsOneLineAndExitTwo) {
  const CompressCase& c = GetParam();
  const Folder folder;
  const Folder temporary;
  std::string program = kCompressor;
  std::vector<std::string> environment = {"VESMARIN_TEST_ZIP=" + c.mode};
  if (c.program == "@missing") {
    program = folder.Path() + "/missing-zip";
  } else if (c.program == "@bare") {
    program = "missing-zip";
    environment.push_back(CompressorPath());
  } else if (!c.program.empty()) {
    program = folder.Write(c.program, "exit 0\n");
  }
  const ToolRun run =
      RunTool(kTool, {"-S", "4K", "-T", temporary.Path(), "--compress-program=" + program},
              Ties(3000), environment);
  EXPECT_EQ(run.exitCode, 2);
  std::string expected = c.error;
  expected.replace(expected.find("PROG"), 4, program);
  EXPECT_EQ(run.err, "vesmarin-sort: " + expected + "\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(temporary.Entries(), std::vector<std::string>{});
}

const CompressCase kCompressCases[] = {
    {"Missing", "@missing", "", "cannot start compress program 'PROG': No such file or directory"},
    {"MissingFromPath", "@bare", "",
     "cannot start compress program 'PROG': No such file or directory"},
#ifdef _WIN32
    // CreateProcessW would run a batch file through cmd.exe.
    {"BatchFile", "zip.bat", "", "cannot start compress program 'PROG': Exec format error"},
#endif
    {"FailsCompressing", "", "fail-compress", "compress program 'PROG' failed (exit status 3)"},
    {"FailsDecompressing", "", "fail-decompress",
     "compress program 'PROG -d' failed (exit status 4)"},
    {"DecompressesTooLittle", "", "short-decompress",
     "compress program 'PROG -d' failed (exit status 5)"},
};

INSTANTIATE_TEST_SUITE_P(Programs, CompressProgramTest, ::testing::ValuesIn(kCompressCases),
                         [](const auto& param) { return std::string(param.param.label); });

// The tool started with the tests' compress program hanging once it is
// asked to decompress, and the marker file that it makes then.
struct MidMerge {
  Folder folder;
  Folder temporary;
  std::string marker = folder.Path() + "/merging";
  std::string input = folder.Write("names", Ties(3000));
  std::string output = folder.Path() + "/out";

  std::vector<std::string> Arguments() const {
    return {kTool, "-S",   "4K", "-T", temporary.Path(), "--compress-program=" + kCompressor,
            "-o",  output, input};
  }
  std::string Mode() const { return "VESMARIN_TEST_ZIP=hang-decompress=" + marker; }
  // Waits for the merge to start: the program is asked to decompress.
  bool Merging() const {
    for (int k = 0; k < 60000 && !fs::exists(marker); ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return fs::exists(marker);
  }
};

#ifndef _WIN32
// The caught signals, sent while the merge waits on the decompressing
// program: the tool ends by the signal and leaves no temporary file.
class MidMergeSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(MidMergeSignalTest, LeavesNoTemporaryFile) {
  const MidMerge merge;
  std::vector<std::string> words = merge.Arguments();
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string mode = merge.Mode();
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
  envp.push_back(mode.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  ASSERT_EQ(::posix_spawn(&child, kTool.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  ASSERT_TRUE(merge.Merging());
  EXPECT_NE(merge.temporary.Entries(), std::vector<std::string>{});
  ::kill(child, GetParam());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
  EXPECT_EQ(merge.temporary.Entries(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(merge.output));
}

INSTANTIATE_TEST_SUITE_P(Signals, MidMergeSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });
#else
// The tool killed (TerminateProcess, which it cannot catch) while the merge
// waits on the decompressing program: its job ends the program, and the
// system removes the runs, which are delete-on-close.
TEST(MidMergeKillTest, LeavesNoRunFile) {
  const MidMerge merge;
  std::wstring line;
  for (const std::string& word : merge.Arguments()) {
    line += L'"' + fs::path(word).wstring() + L"\" ";
  }
  const std::wstring mode = fs::path(merge.Mode()).wstring();
  const std::size_t equals = mode.find(L'=');
  ASSERT_TRUE(
      ::SetEnvironmentVariableW(mode.substr(0, equals).c_str(), mode.substr(equals + 1).c_str()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessW(fs::path(kTool).wstring().c_str(), line.data(), nullptr,
                                        nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  ::SetEnvironmentVariableW(mode.substr(0, equals).c_str(), nullptr);
  ASSERT_TRUE(started) << ::GetLastError();
  ::CloseHandle(process.hThread);
  ASSERT_TRUE(merge.Merging());
  EXPECT_NE(merge.temporary.Entries(), std::vector<std::string>{});
  const HANDLE program =
      ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(Contents(merge.marker))));
  ASSERT_NE(program, nullptr) << ::GetLastError();
  ASSERT_TRUE(::TerminateProcess(process.hProcess, 7));
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  ::CloseHandle(process.hProcess);
  // The tool's job ends the program with it.
  EXPECT_EQ(::WaitForSingleObject(program, 30000), WAIT_OBJECT_0);
  ::CloseHandle(program);
  // The program's handles close as the system ends it, a moment later.
  for (int k = 0; k < 300 && !merge.temporary.Entries().empty(); ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(merge.temporary.Entries(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(merge.output));
}
#endif

// Where the ranks of the exact tie order do not fit the address space left,
// the sort stops before writing, says what it needs, and --stable sorts the
// same input within the same limit. The limit leaves the tool, which maps no
// collation library for the natural order, less than the ranks' 26 MiB.
TEST(ExactTiesTest, TooLittleMemoryForTheRanksIsOneLine) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no ulimit: a process's address space is not limited so";
#elif defined(VESMARIN_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#else
  const Folder folder;
  const Folder temporary;
  std::string text;
  for (int k = 0; k < 3000000; ++k) text += k % 2 != 0 ? "a\n" : "A\n";
  const std::string input = folder.Write("names", text);
  const std::string target = folder.Write("target", "old\n");
  auto limited = [&](const char* limit, const std::string& options) {
    return RunTool("/bin/sh",
                   {"-c", std::string("ulimit -v ") + limit + "; exec '" + kTool +
                              "' -S 1M --parallel=1 -T '" + temporary.Path() + "' " + options +
                              " '" + input + "'"},
                   "", {});
  };
  // Too little for the ranks; then room for them, but not for the one group
  // of all the names, whose bytes alternate: one line before anything is
  // written, either way.
  const struct {
    const char* limit;
    const char* need;
  } cases[] = {{"30000", "26 MiB of memory for 3000000 names"},
               {"80000", "69 MiB of memory for 3000000 equal names in a group"}};
  for (const auto& c : cases) {
    const ToolRun exact = limited(c.limit, "-o '" + target + "'");
    EXPECT_EQ(exact.exitCode, 2) << c.limit;
    EXPECT_EQ(exact.err, std::string("vesmarin-sort: the exact order of equal names needs ") +
                             c.need + ", more than can be had; --stable sorts at any size\n")
        << c.limit;
    EXPECT_EQ(Contents(target), "old\n");
    EXPECT_EQ(temporary.Entries(), std::vector<std::string>{});
  }
  const ToolRun stable = limited("30000", "-s");
  EXPECT_EQ(stable.exitCode, 0) << stable.err;
  EXPECT_EQ(stable.out.size(), text.size());
  EXPECT_TRUE(stable.out.starts_with("A\na\nA\n"));
#endif
}

}  // namespace
}  // namespace vesmarin::cli
