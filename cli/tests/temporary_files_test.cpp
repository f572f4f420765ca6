// The temporary files' registry: how a file is made, when it goes, and that
// the caught signals remove it before they end the process (in a child
// process, which then dies of the signal).
#include "system/temporary_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli_errors.h"
#include "expect_error.h"

namespace vesmarin::cli {
namespace {

namespace fs = std::filesystem;
using vesmarin::testing::ThrowsWithMessage;

class Folder {
 public:
  Folder() {
    char name[] = "/tmp/vesmarin-temporary-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& Path() const { return path_; }
  std::size_t Count() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path_)) ++count;
    return count;
  }

 private:
  std::string path_;
};

TEST(TemporaryFileTest, IsMadeWithModeSixHundredAndGoesWithItsObject) {
  const Folder folder;
  std::string path;
  {
    TemporaryFile file;
    file.CreateIn(folder.Path(), "run-", Removal::kBySystem);
    path = file.Path();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder.Path()));
    EXPECT_TRUE(fs::path(path).filename().string().starts_with("run-")) << path;
    struct stat status {};
    ASSERT_EQ(::fstat(file.Fd(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(::write(file.Fd(), "ab", 2), 2);
    ASSERT_EQ(file.Close(), 0);
    // Closed, it stays, and reads back from its start.
    const int fd = file.OpenForReading();
    ASSERT_GE(fd, 0);
    char bytes[3] = {};
    EXPECT_EQ(::read(fd, bytes, 3), 2);
    EXPECT_STREQ(bytes, "ab");
    ::close(fd);
    EXPECT_EQ(folder.Count(), 1u);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(folder.Count(), 0u);
}

TEST(TemporaryFileTest, RenamedAwayItIsNoLongerRemoved) {
  const Folder folder;
  const std::string target = folder.Path() + "/kept";
  {
    TemporaryFile file;
    file.CreateIn(folder.Path(), "out-", Removal::kByTool);
    ASSERT_EQ(file.RenameTo(target), 0);
  }
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(folder.Count(), 1u);
}

TEST(TemporaryFileTest, AFolderWithoutRoomForOneNamesItselfAndTheReason) {
  const Folder folder;
  const std::string missing = folder.Path() + "/missing";
  TemporaryFile file;
  EXPECT_TRUE(ThrowsWithMessage<TemporaryFileError>(
      [&] { file.CreateIn(missing, "run-", Removal::kBySystem); },
      "cannot create temporary file in '" + missing + "': No such file or directory"));
  EXPECT_FALSE(file.Exists());
  const std::string plain = folder.Path() + "/plain";
  std::ofstream(plain) << "a file, not a folder";
  EXPECT_TRUE(ThrowsWithMessage<TemporaryFileError>(
      [&] { file.CreateIn(plain, "run-", Removal::kBySystem); },
      "cannot create temporary file in '" + plain + "': Not a directory"));
}

// In a child: files made, then the signal sent to the process. The child
// must die of that signal with its files gone.
class CaughtSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(CaughtSignalTest, RemovesTheFilesThenEndsTheProcessByTheSignal) {
  const Folder folder;
  const int signal = GetParam();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PrepareTemporaryFiles();
    TemporaryFile first;
    TemporaryFile second;
    if (first.Create(folder.Path(), "a", Removal::kBySystem) != 0 ||
        second.Create(folder.Path(), "b", Removal::kByTool) != 0) {
      ::_exit(3);
    }
    second.Close();
    ::kill(::getpid(), signal);
    ::_exit(4);  // not reached: the signal ends the process
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), signal);
  EXPECT_EQ(folder.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Signals, CaughtSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

// A signal ignored when the process starts (as nohup leaves SIGHUP) stays
// ignored, and SIGXFSZ is ignored so that a write past the size limit fails.
TEST(CaughtSignalTest, IgnoredSignalsStayIgnored) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);
    PrepareTemporaryFiles();
    struct sigaction hup {};
    struct sigaction fsz {};
    ::sigaction(SIGHUP, nullptr, &hup);
    ::sigaction(SIGXFSZ, nullptr, &fsz);
    ::_exit(hup.sa_handler == SIG_IGN && fsz.sa_handler == SIG_IGN ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vesmarin::cli
