// OutputFile on Windows, on a table of targets in a folder of the test's own:
// what the folder holds afterwards (so that a temporary file left behind
// shows), and the errors, which name the path as given.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "expect_error.h"
#include "name_output.h"
#include "output_file.h"
#include "test_labels.h"

namespace vesmarin::cli {
namespace {

namespace fs = std::filesystem;
using vesmarin::testing::PrintTo;
using vesmarin::testing::ThrowsWithMessage;

constexpr const char* kNew = "new\nnames\n";

enum class Kind { kFile, kFolder };

// One thing in the test's folder; paths are UTF-8.
struct Entry {
  std::string path;  // relative to the folder
  Kind kind;
  std::string text;       // a file's content
  bool readOnly = false;  // a file's read-only attribute

  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out) {
  *out << (entry.kind == Kind::kFile ? "file " : "folder ") << entry.path << " "
       << ::testing::PrintToString(entry.text) << (entry.readOnly ? " read-only" : "");
}

fs::path Utf8Path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

bool IsReadOnly(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Where the case ends: at the error it expects on opening, with the output
// written but not committed, or committed.
enum class Stop { kOpen, kAbandon, kCommit };

struct Case {
  const char* label;
  std::vector<Entry> before;  // made in this order
  std::string target;         // relative to the folder, or a device name
  Stop stop;
  std::string error;         // for kOpen; PATH stands for the target as given
  std::vector<Entry> after;  // all that the folder holds afterwards
};

// A folder of the test's own.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = fs::path(::testing::TempDir()) / ("output_file_" + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(folder_));
  }

  void TearDown() override {
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(folder_);
  }

  void Make(const Entry& entry) const {
    const fs::path path = folder_ / Utf8Path(entry.path);
    if (entry.kind == Kind::kFolder) {
      fs::create_directory(path);
      return;
    }
    std::ofstream(path, std::ios::binary) << entry.text;
    if (entry.readOnly) {
      ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    }
  }

  // All that the folder holds, by path.
  std::vector<Entry> Contents() const {
    std::vector<Entry> entries;
    for (const auto& item : fs::recursive_directory_iterator(folder_)) {
      std::string path = Utf8Of(item.path().lexically_relative(folder_));
      std::replace(path.begin(), path.end(), '\\', '/');
      if (item.is_directory()) {
        entries.push_back({path, Kind::kFolder, ""});
      } else {
        entries.push_back({path, Kind::kFile, ReadFile(item.path()), IsReadOnly(item.path())});
      }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return entries;
  }

  fs::path folder_;
};

class OutputFileTest : public FolderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OutputFileTest, LeavesTheFolderAsExpected) {
  const Case& c = GetParam();
  for (const Entry& entry : c.before) ASSERT_NO_FATAL_FAILURE(Make(entry));
  const std::string path = c.target == "NUL" ? c.target : Utf8Of(folder_) + "\\" + c.target;
  std::string error = c.error;
  if (error.starts_with("PATH")) error.replace(0, 4, path);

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
    {"MissingFolder", {}, "none\\out", Stop::kOpen, "PATH: No such file or directory", {}},
    {"Folder",
     {{"sub", Kind::kFolder, ""}},
     "sub",
     Stop::kOpen,
     "PATH: Is a directory",
     {{"sub", Kind::kFolder, ""}}},
    {"ReadOnlyFileNotReplaced",
     {{"out", Kind::kFile, "old\n", true}},
     "out",
     Stop::kOpen,
     "PATH: Permission denied",
     {{"out", Kind::kFile, "old\n", true}}},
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
  EXPECT_TRUE(
      ThrowsWithMessage<OutputError>([&] { output.Commit(); }, out + ": Permission denied"));
  EXPECT_EQ(Contents(), (std::vector<Entry>{{"out", Kind::kFolder, ""},
                                            {"out/inside", Kind::kFile, "kept\n"}}));
}

}  // namespace
}  // namespace vesmarin::cli
