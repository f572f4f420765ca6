// OutputFile on a table of targets in a folder of the test's own: what the
// folder holds afterwards (so that a temporary file left behind shows), and
// the errors, which name the path.
#include "system/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cli_errors.h"
#include "expect_error.h"
#include "folder_snapshot.h"
#include "name_output.h"
#include "test_labels.h"

namespace vesmarin::cli {
namespace {

namespace fs = std::filesystem;
using vesmarin::testing::Entry;
using vesmarin::testing::FolderTest;
using vesmarin::testing::Kind;
using vesmarin::testing::PrintTo;
using vesmarin::testing::ReadFile;
using vesmarin::testing::ThrowsWithMessage;

constexpr const char* kNew = "new\nnames\n";
// Where the case ends: at the error it expects (on opening or on writing),
// with the output written but not committed, or committed.
enum class Stop { kOpen, kWrite, kAbandon, kCommit };

struct Case {
  const char* label;
  std::vector<Entry> before;  // made in this order
  std::string target;         // relative to the folder, unless absolute
  Stop stop;
  std::string error;         // kOpen's message (PATH: the target as given), kWrite's reason
  std::vector<Entry> after;  // all that the folder holds afterwards
  bool asUser = false;       // needs a user whom permissions bind (not root)
};

class OutputFileTest : public FolderTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OutputFileTest, LeavesTheFolderAsExpected) {
  const Case& c = GetParam();
  if (c.asUser && ::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  for (const Entry& entry : c.before) ASSERT_NO_FATAL_FAILURE(Make(entry));
  const std::string path = c.target.starts_with('/') ? c.target : (folder_ / c.target).string();
  std::string error = c.error;
  if (const std::size_t at = error.find("PATH"); at != std::string::npos)
    error.replace(at, 4, path);

  if (c.stop == Stop::kOpen) {
    EXPECT_TRUE(ThrowsWithMessage<OutputError>([&] { OutputFile output(path); }, error));
  } else {
    OutputFile output(path);
    if (c.stop == Stop::kWrite) {
      try {
        WriteAll(output.Fd(), kNew);
        ADD_FAILURE() << "the write did not fail";
      } catch (const WriteFailure& failure) {
        EXPECT_EQ(std::strerror(failure.Error()), error);
      }
    } else {
      WriteAll(output.Fd(), kNew);
      if (c.stop == Stop::kCommit) output.Commit();
    }
  }

  EXPECT_EQ(Contents(), c.after);
  if (c.target.starts_with("/dev/")) {
    struct stat status {};
    ASSERT_EQ(::lstat(c.target.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << c.target << " is no longer a device";
  }
}

const Case kCases[] = {
    {"NewFile", {}, "out", Stop::kCommit, "", {{"out", Kind::kFile, kNew, 0644}}},
    {"ExistingFileKeepsItsMode",
     {{"out", Kind::kFile, "old\n", 0640}},
     "out",
     Stop::kCommit,
     "",
     {{"out", Kind::kFile, kNew, 0640}}},
    {"UncommittedKeepsTheOldContent",
     {{"out", Kind::kFile, "old\n", 0640}},
     "out",
     Stop::kAbandon,
     "",
     {{"out", Kind::kFile, "old\n", 0640}}},
    {"UncommittedNewFileLeavesNothing", {}, "out", Stop::kAbandon, "", {}},
    {"LinkHasItsTargetReplaced",
     {{"real", Kind::kFile, "old\n", 0600}, {"link", Kind::kLink, "real"}},
     "link",
     Stop::kCommit,
     "",
     {{"link", Kind::kLink, "real"}, {"real", Kind::kFile, kNew, 0600}}},
    {"AbsoluteLink",
     {{"real", Kind::kFile, "old\n", 0640}, {"link", Kind::kLink, "DIR/real"}},
     "link",
     Stop::kCommit,
     "",
     {{"link", Kind::kLink, "DIR/real"}, {"real", Kind::kFile, kNew, 0640}}},
    {"ChainOfRelativeLinksInOtherFolders",
     {{"sub", Kind::kFolder, "", 0755},
      {"sub/real", Kind::kFile, "old\n", 0640},
      {"hop", Kind::kLink, "sub/real"},
      {"up", Kind::kFolder, "", 0755},
      {"up/link", Kind::kLink, "../hop"}},
     "up/link",
     Stop::kCommit,
     "",
     {{"hop", Kind::kLink, "sub/real"},
      {"sub", Kind::kFolder, "", 0755},
      {"sub/real", Kind::kFile, kNew, 0640},
      {"up", Kind::kFolder, "", 0755},
      {"up/link", Kind::kLink, "../hop"}}},
    {"DanglingLinkGetsItsTarget",
     {{"link", Kind::kLink, "made"}},
     "link",
     Stop::kCommit,
     "",
     {{"link", Kind::kLink, "made"}, {"made", Kind::kFile, kNew, 0644}}},
    {"DevNullWrittenInPlace", {}, "/dev/null", Stop::kCommit, "", {}},
    {"LinkToDevNull",
     {{"null", Kind::kLink, "/dev/null"}},
     "null",
     Stop::kCommit,
     "",
     {{"null", Kind::kLink, "/dev/null"}}},
    {"DevFullFailsOnWriting", {}, "/dev/full", Stop::kWrite, "No space left on device", {}},
    {"LinkToDevFull",
     {{"full", Kind::kLink, "/dev/full"}},
     "full",
     Stop::kWrite,
     "No space left on device",
     {{"full", Kind::kLink, "/dev/full"}}},
    {"MissingFolder",
     {},
     "none/out",
     Stop::kOpen,
     "open failed: PATH: No such file or directory",
     {}},
    {"DanglingLinkIntoAMissingFolder",
     {{"link", Kind::kLink, "none/out"}},
     "link",
     Stop::kOpen,
     "open failed: PATH: No such file or directory",
     {{"link", Kind::kLink, "none/out"}}},
    {"PathThroughAFile",
     {{"file", Kind::kFile, "old\n", 0644}},
     "file/out",
     Stop::kOpen,
     "open failed: PATH: Not a directory",
     {{"file", Kind::kFile, "old\n", 0644}}},
    {"Folder",
     {{"sub", Kind::kFolder, "", 0755}},
     "sub",
     Stop::kOpen,
     "open failed: PATH: Is a directory",
     {{"sub", Kind::kFolder, "", 0755}}},
    {"LinkLoop",
     {{"a", Kind::kLink, "b"}, {"b", Kind::kLink, "a"}},
     "a",
     Stop::kOpen,
     "open failed: PATH: Too many levels of symbolic links",
     {{"a", Kind::kLink, "b"}, {"b", Kind::kLink, "a"}}},
    {"FolderNotWritable",
     {{"ro", Kind::kFolder, "", 0555}},
     "ro/out",
     Stop::kOpen,
     "open failed: PATH: Permission denied",
     {{"ro", Kind::kFolder, "", 0555}},
     true},
    {"ReadOnlyFileNotReplaced",
     {{"out", Kind::kFile, "old\n", 0444}},
     "out",
     Stop::kOpen,
     "open failed: PATH: Permission denied",
     {{"out", Kind::kFile, "old\n", 0444}},
     true},
};

INSTANTIATE_TEST_SUITE_P(Targets, OutputFileTest, ::testing::ValuesIn(kCases),
                         vesmarin::testing::LabelName{});

// A FIFO is opened and written in place: its reader gets every byte, more than
// the pipe holds at once, and it is still a FIFO afterwards.
TEST_F(FolderTest, FifoWrittenInPlace) {
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string bytes;
  for (int k = 0; bytes.size() < (1 << 20); ++k) bytes += "name " + std::to_string(k) + "\n";
  std::string received;
  std::thread reader([&] { received = ReadFile(fifo); });
  {
    OutputFile output(fifo.string());
    WriteAll(output.Fd(), bytes);
    output.Commit();
  }
  // Were the FIFO not opened, its reader would wait for a writer for ever:
  // this one ends it.
  const int release = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (release >= 0) ::close(release);
  reader.join();
  EXPECT_EQ(received, bytes);
  struct stat status {};
  ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// A rename that fails in Commit (the target became a folder meanwhile) is
// reported with the path, and the temporary file goes.
TEST_F(FolderTest, FailedRenameLeavesNoTemporaryFile) {
  const fs::path out = folder_ / "out";
  OutputFile output(out.string());
  WriteAll(output.Fd(), kNew);
  fs::create_directory(out);
  std::ofstream(out / "inside") << "kept\n";
  EXPECT_TRUE(ThrowsWithMessage<OutputError>([&] { output.Commit(); },
                                             "write failed: " + out.string() + ": Is a directory"));
  EXPECT_EQ(Contents(), (std::vector<Entry>{{"out", Kind::kFolder, "", 0755},
                                            {"out/inside", Kind::kFile, "kept\n", 0644}}));
}

// As root the file keeps its owner and group, and the set-user-ID bit that a
// change of owner would clear.
TEST_F(FolderTest, KeepsOwnerGroupAndSetUidBitAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const fs::path out = folder_ / "out";
  std::ofstream(out) << "old\n";
  ASSERT_EQ(::chown(out.c_str(), 1, 2), 0);
  ASSERT_EQ(::chmod(out.c_str(), 04750), 0);
  OutputFile output(out.string());
  WriteAll(output.Fd(), kNew);
  output.Commit();
  struct stat status {};
  ASSERT_EQ(::stat(out.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 1u);
  EXPECT_EQ(status.st_gid, 2u);
  EXPECT_EQ(status.st_mode & 07777, 04750u);
  EXPECT_EQ(ReadFile(out), kNew);
}

}  // namespace
}  // namespace vesmarin::cli
