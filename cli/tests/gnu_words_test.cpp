// vesmarin-sort's messages and exit statuses against GNU sort's on the same
// command lines, both run here under LC_ALL=C: the same stderr (the program's
// name aside), the same status or signal, and the same output. Also
// --files0-from, the checks made before standard input is read, and the end
// by SIGPIPE of a run whose reader goes away.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "test_labels.h"
#include "tool_process.h"

namespace vesmarin::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::RunTool;
using testing::ToolRun;
using vesmarin::testing::PrintTo;

const std::string kTool = VESMARIN_SORT_PATH;
const std::string kGnuSort = "/usr/bin/sort";
const std::vector<std::string> kEnvironment = {"LC_ALL=C", "PATH=/usr/bin:/bin"};

// A folder of its own, removed at the end.
class Folder {
 public:
  Folder() {
    std::random_device random;
    do {
      path_ = fs::temp_directory_path() / ("vesmarin-gnu-" + std::to_string(random()));
    } while (!fs::create_directory(path_));
  }
  ~Folder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string Path() const { return path_.string(); }

  // `content` into the file `name`; "@dir" makes a folder, "@exit0" a
  // program that exits with 0 at once.
  void Make(const std::string& name, const std::string& content) const {
    const fs::path path = path_ / name;
    fs::create_directories(path.parent_path());
    if (content == "@dir") {
      fs::create_directory(path);
      return;
    }
    std::ofstream(path, std::ios::binary)
        << (content == "@exit0" ? "#!/bin/sh\nexit 0\n" : content);
    if (content == "@exit0") fs::permissions(path, fs::perms::owner_all);
  }

 private:
  fs::path path_;
};

// Lines enough to go beyond -S 16K.
std::string ManyLines() {
  std::string text;
  for (int k = 0; k < 60000; ++k) text += std::to_string(k * 7919 % 60000) + "\n";
  return text;
}

// 2 MB of long lines: at -S 1M both tools' runs are larger than a pipe's
// buffer, so that a compress program that does not read makes the write fail.
std::string LongLines() {
  std::string text;
  for (int k = 0; k < 2000; ++k)
    text += std::to_string(k * 7919 % 2000) + std::string(1000, 'x') + "\n";
  return text;
}

struct GnuCase {
  const char* label;
  std::vector<std::string> arguments;  // "@/" at the start stands for the case's folder
  std::string input = "";              // standard input; "@many", "@long": ManyLines(), LongLines()
  std::vector<std::pair<std::string, std::string>> files = {};  // made in the folder
  bool sameErr = true;       // false where only the status (a signal) is compared
  std::string locale = "C";  // LC_ALL for both
};

// GNU sort's stderr as vesmarin-sort writes it: its name for GNU's. After
// "write failed: ..." GNU also writes "sort: write error" as its standard
// output is closed; vesmarin-sort keeps to the one line.
std::string AsOurs(std::string err) {
  // GNU sort names itself by the path it was started by.
  for (std::size_t at = 0; (at = err.find(kGnuSort, at)) != std::string::npos;) {
    err.replace(at, kGnuSort.size(), "sort");
  }
  const std::string extra = "sort: write error\n";
  if (err.find("sort: write failed: ") != std::string::npos && err.ends_with(extra)) {
    err.erase(err.size() - extra.size());
  }
  for (std::size_t at = 0; (at = err.find("sort", at)) != std::string::npos;) {
    const bool name = (at == 0 || err[at - 1] == '\n') && err.compare(at, 6, "sort: ") == 0;
    const bool help = at >= 5 && err.compare(at - 5, 14, "Try 'sort --he") == 0;
    if (name || help) {
      err.insert(at, "vesmarin-");
      at += 9;
    }
    at += 4;
  }
  return err;
}

class GnuWordsTest : public ::testing::TestWithParam<GnuCase> {};

TEST_P(GnuWordsTest, MessageStatusAndOutputAreGnuSorts) {
  const GnuCase& c = GetParam();
  std::vector<ToolRun> runs;
  for (const std::string& program : {kGnuSort, kTool}) {
    const Folder folder;
    for (const auto& [name, content] : c.files) folder.Make(name, content);
    std::vector<std::string> arguments;
    for (std::string argument : c.arguments) {
      for (std::size_t at = 0; (at = argument.find("@/", at)) != std::string::npos;) {
        argument.replace(at, 1, folder.Path());
        at += folder.Path().size();
      }
      arguments.push_back(argument);
    }
    const std::string input = c.input == "@many"   ? ManyLines()
                              : c.input == "@long" ? LongLines()
                                                   : c.input;
    ToolRun run = RunTool(program, arguments, input, {"LC_ALL=" + c.locale, kEnvironment[1]});
    // The folder's name differs from run to run.
    for (std::string* text : {&run.err, &run.out}) {
      for (std::size_t at = 0; (at = text->find(folder.Path(), at)) != std::string::npos;)
        text->replace(at, folder.Path().size(), "DIR");
    }
    runs.push_back(run);
  }
  const ToolRun& gnu = runs[0];
  const ToolRun& ours = runs[1];
  EXPECT_EQ(ours.exitCode, gnu.exitCode);
  EXPECT_EQ(ours.signal, gnu.signal);
  if (c.sameErr) {
    EXPECT_EQ(ours.err, AsOurs(gnu.err));
  }
  EXPECT_TRUE(ours.out == gnu.out) << "ours:\n" << ours.out << "GNU's:\n" << gnu.out;
}

const GnuCase kMessages[] = {
    // Inputs that cannot be read, named as GNU quotes them.
    {"MissingInput", {"@/missing"}},
    {"MissingSecondInput", {"@/f", "@/missing"}, "", {{"f", "a\n"}}},
    {"NameWithSpace", {"@/a b"}},
    {"NameWithColon", {"@/a:b"}},
    {"NameWithApostrophe", {"@/it's"}},
    {"NameWithApostropheAndStar", {"@/a'b*"}},
    {"NameWithLineEnd", {"@/a\nb"}},
    {"NameWithTabAndApostrophe", {"@/it's\tx"}},
    {"NameWithControlAtTheEnd", {"@/a\001"}},
    {"NameWithHighByte", {"@/caf\xc3\xa9"}},
    {"NameWithBracesAndTilde", {"@/{x}~"}},
    // Under a UTF-8 locale a well-formed character stays as it is.
    {.label = "Utf8Name", .arguments = {"@/caf\xc3\xa9"}, .locale = "C.UTF-8"},
    {.label = "Utf8NameWithApostrophe", .arguments = {"@/caf\xc3\xa9'"}, .locale = "C.UTF-8"},
    {.label = "Utf8NameWithSpace", .arguments = {"@/caf\xc3\xa9 x"}, .locale = "C.UTF-8"},
    {.label = "NotUtf8InUtf8Locale",
     .arguments = {"@/a\xff"
                   "b"},
     .locale = "C.UTF-8"},
    {"FolderAsInput", {"@/sub"}, "", {{"sub", "@dir"}}},
    {"MergeOfMissing", {"-m", "@/missing"}},
    {"CheckOfMissing", {"-c", "@/missing"}},
    {"OutputInMissingFolder", {"-o", "@/no/such/file"}, "a\n"},
    {"OutputIsAFolder", {"-o", "@/sub"}, "a\n", {{"sub", "@dir"}}},
    {"TemporaryFolderMissing", {"-S", "16K", "-T", "@/none", "-o", "@/out"}, "@many"},
    {"TemporaryFolderWithSpace", {"-S", "16K", "-T", "@/no ne"}, "@many"},
    {"FullDevice", {"-o", "/dev/full"}, "@many"},
    // Usage errors: one line, "Try" only for what getopt refuses.
    {"FieldZero", {"-k0"}},
    {"KeyPlusField", {"-k+1"}, "b\na\n"},
    {"KeyPlusCharacter", {"-k1.+2,1"}, "ab\nba\n"},
    {"MultiCharacterTab", {"-t", "ab"}},
    {"BadSizeSuffix", {"-S", "10x"}},
    {"CheckAndQuietCheck", {"-cC"}},
    {"TwoOutputs", {"-o", "@/x", "-o", "@/y"}},
    {"CheckWithOutput", {"-c", "-o", "@/x"}},
    {"BatchSizeOne", {"--batch-size=1"}},
    {"BatchSizeNotANumber", {"--batch-size=x"}},
    {"BatchSizeWithPlus", {"--batch-size=+3"}, "b\na\n"},
    {"ParallelZero", {"--parallel=0"}},
    {"ParallelNegative", {"--parallel=-1"}},
    {"ParallelAbbreviated", {"--p=1"}, "b\na\n"},
    {"ParallelAbbreviatedValueApart", {"--pa", "2"}, "b\na\n"},
    {"UnknownOption", {"--foo"}},
    {"UnknownLetter", {"-j"}},
    {"MissingArgument", {"-k"}},
    {"CheckTwoInputs", {"-c", "@/f", "@/g"}, "", {{"f", "a\n"}, {"g", "b\n"}}},
    {"QuietCheckTwoInputs", {"-C", "@/f", "@/g"}, "", {{"f", "a\n"}, {"g", "b\n"}}},
    {"CheckDisorder", {"-c"}, "b\na\n"},
    {"CheckDisorderZeroTerminated", {"-z", "-c"}, "b\0a\0"s},
    // -b and -f as GNU applies them.
    {"LeadingBlanksWholeLine", {"-b"}, "  b\na\n c\n"},
    {"LeadingBlanksReversed", {"-b", "-r"}, "  b\na\n c\n"},
    {"LeadingBlanksKeys", {"-b", "-k2,2"}, "x  b\ny a\nz   c\n"},
    {"LeadingBlanksKeyWithLetters", {"-b", "-k2,2r"}, "x  b\ny a\nz   c\n"},
    {"IgnoreCase", {"-f"}, "B\na\nC\n"},
    // A compress program that exits with 0 before reading: SIGPIPE.
    {"CompressProgramExitsAtOnce",
     {"-S", "1M", "-T", "@/t", "--compress-program=@/zip"},
     "@long",
     {{"t", "@dir"}, {"zip", "@exit0"}},
     false},
};
INSTANTIATE_TEST_SUITE_P(Messages, GnuWordsTest, ::testing::ValuesIn(kMessages),
                         vesmarin::testing::LabelName{});

const GnuCase kFilesFrom[] = {
    {"TwoNames",
     {"--files0-from=@/list"},
     "",
     {{"list", "@/f\0@/g\0"s}, {"f", "b\n"}, {"g", "a\n"}}},
    {"LastNameWithoutNul",
     {"--files0-from=@/list"},
     "",
     {{"list", "@/f\0@/g"s}, {"f", "b\n"}, {"g", "a\n"}}},
    {"FromStandardInput", {"--files0-from=-"}, "@/f\0"s, {{"f", "b\na\n"}}},
    {"WithMerge", {"-m", "--files0-from=@/list"}, "", {{"list", "@/f\0@/f\0"s}, {"f", "a\nb\n"}}},
    {"WithCheck", {"-c", "--files0-from=@/list"}, "", {{"list", "@/f\0"s}, {"f", "b\na\n"}}},
    {"CheckOfTwo",
     {"-c", "--files0-from=@/list"},
     "",
     {{"list", "@/f\0@/g\0"s}, {"f", ""}, {"g", ""}}},
    {"ZeroLengthName", {"--files0-from=@/list"}, "", {{"list", "@/f\0\0"s}, {"f", "a\n"}}},
    {"ZeroLengthFirst", {"--files0-from=@/list"}, "", {{"list", "\0"s}}},
    {"ZeroLengthInQuotedList", {"--files0-from=@/a b"}, "", {{"a b", "\0"s}}},
    {"ZeroLengthFromStandardInput", {"--files0-from=-"}, "\0\0"s},
    {"EmptyList", {"--files0-from=@/list"}, "", {{"list", ""}}},
    {"StandardInputNamed", {"--files0-from=@/list"}, "", {{"list", "-\0"s}}},
    {"MissingList", {"--files0-from=@/missing"}},
    {"EmptyListName", {"--files0-from="}},
    {"ListIsAFolder", {"--files0-from=@/sub"}, "", {{"sub", "@dir"}}},
    {"MissingFileInList", {"--files0-from=@/list"}, "", {{"list", "@/nosuch\0"s}}},
    {"OperandBeside", {"--files0-from=@/list", "@/f"}, "", {{"list", "@/f\0"s}, {"f", "a\n"}}},
    {"NoArgument", {"--files0-from"}},
};
INSTANTIATE_TEST_SUITE_P(FilesFrom, GnuWordsTest, ::testing::ValuesIn(kFilesFrom),
                         vesmarin::testing::LabelName{});

// Runs `program` through the shell with standard input a FIFO that is never
// closed: a run that reads it to its end would wait until `timeout` ends it
// (status 124).
ToolRun RunWithStandardInputOpen(const std::string& program, const std::string& arguments,
                                 const Folder& folder) {
  const std::string script = "cd '" + folder.Path() + "' && mkfifo fifo && exec 4<>fifo && " +
                             "timeout 20 '" + program + "' " + arguments + " <&4 4<&-";
  return RunTool("/bin/sh", {"-c", script}, "", kEnvironment);
}

// An input that cannot be read or an -o file that cannot be written stops
// the run at once, before standard input ends, as in GNU sort; the target
// that can be written is not touched by the check.
TEST(FailEarlyTest, StopsBeforeStandardInputEnds) {
  const struct {
    const char* arguments;
    const char* err;
  } cases[] = {
      {"-o /nonexistent/dir/x", "open failed: /nonexistent/dir/x: No such file or directory\n"},
      {"- missing", "cannot read: missing: No such file or directory\n"},
      {"-o sub", "open failed: sub: Is a directory\n"},
  };
  for (const auto& c : cases) {
    for (const std::string& program : {kGnuSort, kTool}) {
      const Folder folder;
      folder.Make("sub", "@dir");
      const ToolRun run = RunWithStandardInputOpen(program, c.arguments, folder);
      EXPECT_EQ(run.exitCode, 2) << program << " " << c.arguments;
      EXPECT_TRUE(run.err.ends_with(c.err)) << program << " " << c.arguments << ": " << run.err;
    }
  }
  // A target that may be written is left as it is until the output is ready.
  const Folder folder;
  folder.Make("kept", "old\n");
  const ToolRun run = RunWithStandardInputOpen(kTool, "-o kept missing -", folder);
  EXPECT_EQ(run.exitCode, 2);
  std::ostringstream kept;
  kept << std::ifstream(folder.Path() + "/kept").rdbuf();
  EXPECT_EQ(kept.str(), "old\n");
  EXPECT_FALSE(fs::exists(folder.Path() + "/missing"));
}

// The reader goes away in the middle of a sort through runs: SIGPIPE, as for
// GNU sort, and no temporary file left in -T.
TEST(ClosedOutputTest, EndsBySigpipeWithoutTemporaryFiles) {
  const Folder folder;
  const std::string input = folder.Path() + "/many";
  folder.Make("many", ManyLines());
  folder.Make("t", "@dir");
  for (const std::string& program : {kGnuSort, kTool}) {
    const ToolRun run = testing::RunToolClosingOutput(
        program, {"-S", "64K", "-T", folder.Path() + "/t", input}, 1, kEnvironment);
    EXPECT_EQ(run.signal, SIGPIPE) << program;
    EXPECT_EQ(run.err, "") << program;
    EXPECT_TRUE(fs::is_empty(folder.Path() + "/t")) << program;
  }
}

}  // namespace
}  // namespace vesmarin::cli
