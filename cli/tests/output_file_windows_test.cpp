// OutputFile on Windows, on a table of targets in a folder of the test's own:
// what the folder holds afterwards (so that a temporary file left behind
// shows), and the errors, which name the path as given.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "expect_error.h"
#include "folder_snapshot.h"
#include "name_output.h"
#include "system/output_file.h"
#include "test_labels.h"

namespace vesmarin::cli {
namespace {

namespace fs = std::filesystem;
using vesmarin::testing::Entry;
using vesmarin::testing::FolderTest;
using vesmarin::testing::Kind;
using vesmarin::testing::PrintTo;
using vesmarin::testing::ThrowsWithMessage;
using vesmarin::testing::Utf8Of;

constexpr const char* kNew = "new\nnames\n";

// Where the case ends: at the error it expects on opening, with the output
// written but not committed, or committed.
enum class Stop { kOpen, kAbandon, kCommit };

struct Case {
  const char* label;
  std::vector<Entry> before;  // made in this order
  std::string target;         // relative to the folder, or a device name
  Stop stop;
  std::string error;         // for kOpen; PATH stands for the target as given, which a
                             // message quotes for its backslashes
  std::vector<Entry> after;  // all that the folder holds afterwards
};

class OutputFileTest : public FolderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OutputFileTest, LeavesTheFolderAsExpected) {
  const Case& c = GetParam();
  for (const Entry& entry : c.before) ASSERT_NO_FATAL_FAILURE(Make(entry));
  const std::string path = c.target == "NUL" ? c.target : Utf8Of(folder_) + "\\" + c.target;
  std::string error = c.error;
  if (const std::size_t at = error.find("PATH"); at != std::string::npos)
    error.replace(at, 4, path);

  if (c.stop == Stop::kOpen) {
    EXPECT_TRUE(ThrowsWithMessage<OutputError>([&] { OutputFile output(path); }, error));
  } else {
    OutputFile output(path);
    WriteAll(output.Fd(), kNew);
    if (c.stop == Stop::kCommit) output.Commit();
  }
  EXPECT_EQ(Contents(), c.after);
}

const Case kCases[] = {
    {"NewFile", {}, "out", Stop::kCommit, "", {{"out", Kind::kFile, kNew}}},
    {"NewFileOfAUnicodeName",
     {},
     "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.txt",
     Stop::kCommit,
     "",
     {{"\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.txt", Kind::kFile, kNew}}},
    {"ExistingFileReplaced",
     {{"out", Kind::kFile, "old\n"}},
     "out",
     Stop::kCommit,
     "",
     {{"out", Kind::kFile, kNew}}},
    {"ForwardSlashes",
     {{"sub", Kind::kFolder, ""}, {"sub/out", Kind::kFile, "old\n"}},
     "sub/out",
     Stop::kCommit,
     "",
     {{"sub", Kind::kFolder, ""}, {"sub/out", Kind::kFile, kNew}}},
    {"UncommittedKeepsTheOldContent",
     {{"out", Kind::kFile, "old\n"}},
     "out",
     Stop::kAbandon,
     "",
     {{"out", Kind::kFile, "old\n"}}},
    {"UncommittedNewFileLeavesNothing", {}, "out", Stop::kAbandon, "", {}},
    {"NulDeviceWrittenInPlace", {}, "NUL", Stop::kCommit, "", {}},
    {"MissingFolder",
     {},
     "none\\out",
     Stop::kOpen,
     "open failed: 'PATH': No such file or directory",
     {}},
    {"Folder",
     {{"sub", Kind::kFolder, ""}},
     "sub",
     Stop::kOpen,
     "open failed: 'PATH': Is a directory",
     {{"sub", Kind::kFolder, ""}}},
    {"ReadOnlyFileNotReplaced",
     {{"out", Kind::kFile, "old\n", 0444}},
     "out",
     Stop::kOpen,
     "open failed: 'PATH': Permission denied",
     {{"out", Kind::kFile, "old\n", 0444}}},
};

INSTANTIATE_TEST_SUITE_P(Targets, OutputFileTest, ::testing::ValuesIn(kCases),
                         vesmarin::testing::LabelName{});

// A rename that fails in Commit (the target became a folder meanwhile) is
// reported with the path, and the temporary file goes.
TEST_F(FolderTest, FailedRenameLeavesNoTemporaryFile) {
  const std::string out = Utf8Of(folder_ / "out");
  OutputFile output(out);
  WriteAll(output.Fd(), kNew);
  fs::create_directory(folder_ / "out");
  std::ofstream(folder_ / "out" / "inside", std::ios::binary) << "kept\n";
  EXPECT_TRUE(ThrowsWithMessage<OutputError>([&] { output.Commit(); },
                                             "write failed: '" + out + "': Permission denied"));
  EXPECT_EQ(Contents(), (std::vector<Entry>{{"out", Kind::kFolder, ""},
                                            {"out/inside", Kind::kFile, "kept\n"}}));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// A file of two names is rewritten in place: both names see the new content.
TEST_F(FolderTest, HardLinkedFileRewrittenInPlace) {
  std::ofstream(folder_ / "h1", std::ios::binary) << "old\n";
  fs::create_hard_link(folder_ / "h1", folder_ / "h2");
  OutputFile output(Utf8Of(folder_ / "h1"));
  WriteAll(output.Fd(), kNew);
  output.Commit();
  EXPECT_EQ(ReadFile(folder_ / "h1"), kNew);
  EXPECT_EQ(ReadFile(folder_ / "h2"), kNew);
  EXPECT_EQ(Contents(), (std::vector<Entry>{{"h1", Kind::kFile, kNew}, {"h2", Kind::kFile, kNew}}));
}

// A replaced file keeps its attributes (hidden, system) and the
// security descriptor it had, which a rename would not carry.
TEST_F(FolderTest, ReplacedFileKeepsAttributesAndSecurity) {
  const fs::path out = folder_ / "out";
  std::ofstream(out, std::ios::binary) << "old\n";
  constexpr DWORD kAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(::SetFileAttributesW(out.c_str(), kAttributes));
  const auto security = [](const fs::path& path) {
    DWORD size = 0;
    constexpr SECURITY_INFORMATION kWhat =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    ::GetFileSecurityW(path.c_str(), kWhat, nullptr, 0, &size);
    std::string bytes(size, '\0');
    if (size == 0 || !::GetFileSecurityW(path.c_str(), kWhat, bytes.data(), size, &size))
      return std::string();
    return bytes;
  };
  const std::string before = security(out);
  OutputFile output(Utf8Of(out));
  WriteAll(output.Fd(), kNew);
  output.Commit();
  EXPECT_EQ(ReadFile(out), kNew);
  EXPECT_EQ(::GetFileAttributesW(out.c_str()) & (kAttributes | FILE_ATTRIBUTE_READONLY),
            kAttributes);
  EXPECT_EQ(security(out), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vesmarin::cli
