// `-o TARGET` of vesmarin-sort against GNU sort's `-o` on the same setup:
// each case is made twice, in a folder for each tool; both tools run the same
// command, and what they leave (content, kind, mode, owner, group, links,
// extended attributes and ACLs, the folder's entries) must agree. GNU sort
// always rewrites the file in place; vesmarin-sort replaces it by a rename
// where everything carries over (a new inode), else it keeps the inode too.
// A kill of the replacing run, at any moment, leaves the old content or the
// new.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "name_generator.h"
#include "test_labels.h"
#include "tool_process.h"

namespace vesmarin::cli {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ToolRun;
using vesmarin::testing::PrintTo;

const std::string kTool = VESMARIN_SORT_PATH;
const std::string kGnuSort = "/usr/bin/sort";
// Names that both tools order alike under LC_ALL=C.
constexpr const char* kOld = "z3\ny2\nx1\n";
constexpr const char* kSorted = "x1\ny2\nz3\n";
// The unprivileged user of the cases that need one.
constexpr const char* kNobodyName = "nobody";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

void WriteFile(const fs::path& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

uid_t NobodyId() {
  const passwd* entry = ::getpwnam(kNobodyName);
  return entry != nullptr ? entry->pw_uid : static_cast<uid_t>(65534);
}

gid_t NobodyGroup() {
  const passwd* entry = ::getpwnam(kNobodyName);
  return entry != nullptr ? entry->pw_gid : static_cast<gid_t>(65534);
}

// An access ACL in the form the kernel keeps it (system.posix_acl_access):
// the owner rw-, user nobody rwx, the owning group ---, mask rwx, others ---,
// as `setfacl -m u:nobody:rwx` leaves a file of mode 0600.
std::string AccessAcl() {
  std::string acl;
  const auto add32 = [&](std::uint32_t value) {
    for (int k = 0; k < 4; ++k) acl += static_cast<char>((value >> (8 * k)) & 0xFF);
  };
  const auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    add32(tag | static_cast<std::uint32_t>(permissions) << 16);
    add32(id);
  };
  constexpr std::uint32_t kUndefined = 0xFFFFFFFF;
  add32(2);  // the format's version
  entry(0x01, 6, kUndefined);
  entry(0x02, 7, NobodyId());
  entry(0x04, 0, kUndefined);
  entry(0x10, 7, kUndefined);
  entry(0x20, 0, kUndefined);
  return acl;
}

// Everything of one path that a reader could tell apart, links not followed.
struct State {
  std::string kind;
  std::string content;  // a file's bytes, a link's target
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 0;
  std::map<std::string, std::string> attributes;

  bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& out, const State& s) {
  out << s.kind << " " << ::testing::PrintToString(s.content) << " mode " << std::oct << s.mode
      << std::dec << " owner " << s.owner << ":" << s.group << " links " << s.links;
  for (const auto& [name, value] : s.attributes) out << " " << name << "(" << value.size() << ")";
  return out;
}

State StateOf(const fs::path& path) {
  State state;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    state.kind = "missing";
    return state;
  }
  state.mode = status.st_mode & 07777;
  state.owner = status.st_uid;
  state.group = status.st_gid;
  state.links = status.st_nlink;
  if (S_ISLNK(status.st_mode)) {
    state.kind = "link";
    state.content = fs::read_symlink(path).filename().string();
    state.mode = 0;
    return state;
  }
  state.kind = S_ISREG(status.st_mode) ? "file" : S_ISFIFO(status.st_mode) ? "fifo" : "other";
  if (S_ISREG(status.st_mode)) state.content = ReadFile(path);
  std::string names(65536, '\0');
  const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
  for (std::size_t begin = 0; size > 0 && begin < static_cast<std::size_t>(size);) {
    const std::string name(names.c_str() + begin);
    std::string value(65536, '\0');
    const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    state.attributes[name] = value;
    begin += name.size() + 1;
  }
  return state;
}

ino_t InodeOf(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The names a folder holds, sorted (a temporary file left behind shows).
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

enum class User { kRoot, kNobody };

struct TargetCase {
  const char* label;
  // Makes the case in `folder` (as root); false when the file system or the
  // system does not allow it (the test is then skipped).
  std::function<bool(const fs::path& folder)> setup;
  std::vector<std::string> arguments;  // after the program; DIR/ is the folder
  std::vector<std::string> watched;    // paths under the folder compared afterwards
  User user = User::kRoot;
  const char* replaced = nullptr;  // the watched path vesmarin-sort gives a new inode
  const char* fifo = nullptr;      // a FIFO under the folder read while the tool runs
};

bool PlainFile(const fs::path& folder) {
  WriteFile(folder / "f", kOld, 0640);
  return true;
}

// A file that others may write, in `folder` made with `mode`.
bool SharedFileIn(const fs::path& folder, mode_t mode) {
  WriteFile(folder / "f", kOld, 0666);
  return ::chmod(folder.c_str(), mode) == 0;
}

bool WithAttributes(const fs::path& folder) {
  WriteFile(folder / "f", kOld, 0600);
  const std::string acl = AccessAcl();
  if (::setxattr((folder / "f").c_str(), "user.tag", "kept", 4, 0) != 0) return false;
  return ::setxattr((folder / "f").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) ==
         0;
}

const TargetCase kCases[] = {
    {"PlainFile", PlainFile, {"-o", "DIR/f", "DIR/f"}, {"f"}, User::kRoot, "f"},
    {"NewFile",
     [](const fs::path& folder) {
       WriteFile(folder / "in", kOld, 0644);
       return true;
     },
     {"-o", "DIR/f", "DIR/in"},
     {"f", "in"},
     User::kRoot,
     "f"},
    {"HardLinked",
     [](const fs::path& folder) {
       WriteFile(folder / "h1", kOld, 0644);
       fs::create_hard_link(folder / "h1", folder / "h2");
       return true;
     },
     {"-o", "DIR/h1", "DIR/h1"},
     {"h1", "h2"}},
    {"XattrAndAcl", WithAttributes, {"-o", "DIR/f", "DIR/f"}, {"f"}, User::kRoot, "f"},
    {"OtherOwnerAsRoot",
     [](const fs::path& folder) {
       WriteFile(folder / "f", kOld, 0640);
       return ::chown((folder / "f").c_str(), NobodyId(), static_cast<gid_t>(-1)) == 0;
     },
     {"-o", "DIR/f", "DIR/f"},
     {"f"},
     User::kRoot,
     "f"},
    {"OtherOwnerAsNobody",
     [](const fs::path& folder) { return SharedFileIn(folder, 0777); },
     {"-o", "DIR/f", "DIR/f"},
     {"f"},
     User::kNobody},
    {"StickyFolder",
     [](const fs::path& folder) { return SharedFileIn(folder, 01777); },
     {"-o", "DIR/f", "DIR/f"},
     {"f"},
     User::kNobody},
    {"ReadOnlyFolder",
     [](const fs::path& folder) { return SharedFileIn(folder, 0555); },
     {"-o", "DIR/f", "DIR/f"},
     {"f"},
     User::kNobody},
    {"Symlink",
     [](const fs::path& folder) {
       WriteFile(folder / "real", kOld, 0640);
       fs::create_symlink("real", folder / "link");
       return true;
     },
     {"-o", "DIR/link", "DIR/link"},
     {"link", "real"},
     User::kRoot,
     "real"},
    {"SymlinkToHardLinked",
     [](const fs::path& folder) {
       WriteFile(folder / "real", kOld, 0640);
       fs::create_hard_link(folder / "real", folder / "other");
       fs::create_symlink(folder / "real", folder / "link");
       return true;
     },
     {"-o", "DIR/link", "DIR/real"},
     {"link", "real", "other"}},
    {"Fifo",
     [](const fs::path& folder) {
       WriteFile(folder / "in", kOld, 0644);
       return ::mkfifo((folder / "fifo").c_str(), 0640) == 0;
     },
     {"-o", "DIR/fifo", "DIR/in"},
     {"fifo", "in"},
     User::kRoot,
     nullptr,
     "fifo"},
    {"DevStdoutIntoAPipe",
     [](const fs::path& folder) {
       WriteFile(folder / "in", kOld, 0644);
       return true;
     },
     {"-o", "/dev/stdout", "DIR/in"},
     {"in"}},
    {"ProcSelfFdIntoAPipe",
     [](const fs::path& folder) {
       WriteFile(folder / "in", kOld, 0644);
       return true;
     },
     {"-o", "/proc/self/fd/1", "DIR/in"},
     {"in"}},
    // A file mounted over another cannot be renamed over.
    {"BindMountedFile",
     [](const fs::path& folder) {
       WriteFile(folder / "source", kOld, 0644);
       WriteFile(folder / "f", "", 0644);
       return ::mount((folder / "source").c_str(), (folder / "f").c_str(), nullptr, MS_BIND,
                      nullptr) == 0;
     },
     {"-o", "DIR/f", "DIR/f"},
     {"f", "source"}},
    {"DevStdoutIntoAFile",
     [](const fs::path& folder) {
       WriteFile(folder / "in", kOld, 0644);
       WriteFile(folder / "out", "old output, longer than the new one\n", 0600);
       return true;
     },
     // The shell opens the file; the tool is $0 and runs the rest.
     {"/bin/sh", "-c", "exec \"$0\" \"$@\" >> DIR/out", "TOOL", "-o", "/dev/stdout", "DIR/in"},
     {"in", "out"}},
};

class OutputTargetTest : public ::testing::TestWithParam<TargetCase> {
 protected:
  void SetUp() override {
    std::string name = (fs::path(::testing::TempDir()) / "output_target_XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    root_ = name;
    // The unprivileged user reaches the folders.
    ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  }
  void TearDown() override {
    // A file mounted over another goes first (no error where none is).
    for (const char* tool : {"gnu", "ours"}) ::umount2((root_ / tool / "f").c_str(), MNT_DETACH);
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (entry.is_directory() && !entry.is_symlink()) ::chmod(entry.path().c_str(), 0755);
    }
    ::chmod(root_.c_str(), 0755);
    for (const char* tool : {"gnu", "ours"}) ::chmod((root_ / tool).c_str(), 0755);
    fs::remove_all(root_);
  }

  // Runs `program` (GNU sort or ours) on the case in `folder`; `received` gets
  // what the case's FIFO delivered.
  ToolRun Run(const TargetCase& c, const std::string& program, const fs::path& folder,
              std::string& received) {
    std::vector<std::string> command;
    if (c.user == User::kNobody) {
      command = {"/usr/bin/setpriv", std::string("--reuid=") + kNobodyName,
                 "--regid=" + std::to_string(NobodyGroup()), "--clear-groups"};
    }
    bool namedProgram = false;
    for (std::string argument : c.arguments) {
      if (argument == "TOOL") {
        argument = program;
        namedProgram = true;
      }
      for (std::size_t at; (at = argument.find("DIR/")) != std::string::npos;) {
        argument.replace(at, 4, folder.string() + "/");
      }
      command.push_back(argument);
    }
    if (!namedProgram) command.insert(command.begin() + (c.user == User::kNobody ? 4 : 0), program);
    std::thread reader;
    if (c.fifo != nullptr) reader = std::thread([&] { received = ReadFile(folder / c.fifo); });
    const std::string executable = command.front();
    command.erase(command.begin());
    ToolRun run = RunTool(executable, command, "", {"LC_ALL=C", "PATH=/usr/bin:/bin"});
    if (reader.joinable()) {
      // A tool that never opened the FIFO leaves its reader waiting: this
      // writer ends it.
      const int release = ::open((folder / c.fifo).c_str(), O_WRONLY | O_NONBLOCK);
      if (release >= 0) ::close(release);
      reader.join();
    }
    return run;
  }

  fs::path root_;
};

TEST_P(OutputTargetTest, LeavesWhatGnuSortLeaves) {
  const TargetCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "the cases give files to another user: run as root";
  if (c.user == User::kNobody) {
    // A build in a folder closed to other users (a home of mode 0700) keeps
    // the tool from the unprivileged user.
    const ToolRun probe =
        RunTool("/usr/bin/setpriv",
                {std::string("--reuid=") + kNobodyName, "--regid=" + std::to_string(NobodyGroup()),
                 "--clear-groups", kTool, "--version"},
                "", {"LC_ALL=C"});
    if (probe.exitCode != 0) {
      GTEST_SKIP() << kNobodyName << " cannot run " << kTool << ": " << probe.err;
    }
  }
  const fs::path gnu = root_ / "gnu";
  const fs::path ours = root_ / "ours";
  for (const fs::path& folder : {gnu, ours}) {
    fs::create_directory(folder);
    if (!c.setup(folder))
      GTEST_SKIP() << "cannot be set up in " << folder
                   << " (no xattrs or ACLs there, or no mount allowed)";
  }
  std::map<std::string, ino_t> before;
  std::map<std::string, ino_t> gnuBefore;
  for (const std::string& path : c.watched) {
    before[path] = InodeOf(ours / path);
    gnuBefore[path] = InodeOf(gnu / path);
  }

  std::string gnuReceived;
  std::string oursReceived;
  const ToolRun gnuRun = Run(c, kGnuSort, gnu, gnuReceived);
  const ToolRun oursRun = Run(c, kTool, ours, oursReceived);

  ASSERT_EQ(gnuRun.exitCode, 0) << gnuRun.err;
  EXPECT_EQ(oursRun.exitCode, 0) << oursRun.err;
  EXPECT_EQ(oursRun.err, "");
  EXPECT_EQ(oursRun.out, gnuRun.out);
  EXPECT_EQ(oursReceived, gnuReceived);
  // The sorted names reached a reader somewhere.
  std::string all = gnuRun.out + gnuReceived;
  for (const std::string& path : c.watched) all += StateOf(gnu / path).content;
  EXPECT_NE(all.find(kSorted), std::string::npos) << "the case checks nothing";

  ::chmod(gnu.c_str(), 0755);
  ::chmod(ours.c_str(), 0755);
  EXPECT_EQ(Entries(ours), Entries(gnu));
  for (const std::string& path : c.watched) {
    EXPECT_EQ(StateOf(ours / path), StateOf(gnu / path)) << path;
    if (gnuBefore[path] != 0) {
      EXPECT_EQ(InodeOf(gnu / path), gnuBefore[path]) << "GNU sort rewrites in place: " << path;
    }
    const bool isTarget = c.replaced != nullptr && path == c.replaced;
    if (isTarget) {
      EXPECT_NE(InodeOf(ours / path), before[path]) << path << " was not replaced";
    } else if (before[path] != 0) {
      EXPECT_EQ(InodeOf(ours / path), before[path]) << path << " is another file now";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, OutputTargetTest, ::testing::ValuesIn(kCases),
                         vesmarin::testing::LabelName{});

// Starts the tool on `arguments` with its output streams thrown away.
pid_t Start(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{kTool};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* environment[] = {const_cast<char*>("LC_ALL=C"), nullptr};
  pid_t pid = 0;
  const int failed =
      ::posix_spawn(&pid, kTool.c_str(), &actions, nullptr, pointers.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// A replaced file is never seen half-written: the tool is killed at moments
// spread over its run (while reading, sorting, writing the temporary file,
// renaming), and each time the file holds either its old content or the
// sorted one.
TEST(OutputKill, ReplacedFileHoldsOldOrNewContent) {
  std::string name = (fs::path(::testing::TempDir()) / "output_kill_XXXXXX").string();
  ASSERT_NE(::mkdtemp(name.data()), nullptr);
  const fs::path folder = name;
  const fs::path file = folder / "names";
  const std::vector<std::string> names = vesmarin::testing::GenerateNames(300'000, 7);
  const std::string old = vesmarin::testing::JoinLines(names);
  WriteFile(file, old, 0644);
  // The sorted content, from a run that is left to finish.
  ASSERT_EQ(RunTool(kTool, {"-o", (folder / "sorted").string(), file.string()}, "", {"LC_ALL=C"})
                .exitCode,
            0);
  const std::string sorted = ReadFile(folder / "sorted");
  ASSERT_NE(sorted, old);

  int killedEarly = 0;
  for (int round = 0; round < 40; ++round) {
    WriteFile(file, old, 0644);
    const pid_t pid = Start({"-o", file.string(), file.string()});
    ASSERT_GT(pid, 0);
    // Moments from the start to past the end of a run.
    std::this_thread::sleep_for(std::chrono::microseconds(round * round * 150));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) ++killedEarly;
    const std::string now = ReadFile(file);
    EXPECT_TRUE(now == old || now == sorted)
        << "round " << round << ": " << now.size() << " bytes, neither old nor new";
    // A kill leaves the temporary file: nothing can remove it.
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(".vesmarin-sort-")) fs::remove(entry);
    }
  }
  RecordProperty("killed_before_the_end", killedEarly);
  fs::remove_all(folder);
}

// A folder of the test's own, removed afterwards.
class Folder {
 public:
  Folder() {
    std::string name = (fs::path(::testing::TempDir()) / "output_where_XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
  }
  ~Folder() { fs::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A reader that leaves a FIFO early ends the tool as a closed standard output
// does: by SIGPIPE, as GNU sort, without a message, the FIFO still a FIFO.
TEST(OutputWhereItIs, FifoReaderGoneEndsBySigpipe) {
  const Folder folder;
  const fs::path fifo = folder.Path() / "fifo";
  const fs::path input = folder.Path() / "in";
  WriteFile(input, vesmarin::testing::JoinLines(vesmarin::testing::GenerateNames(200'000, 3)),
            0644);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got(100, '\0');
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return;
    got.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fd, got.data(), got.size()))));
    ::close(fd);
  });
  const ToolRun run = RunTool(kTool, {"-o", fifo.string(), input.string()}, "", {"LC_ALL=C"});
  reader.join();
  EXPECT_EQ(run.signal, SIGPIPE);
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(got.empty());
  struct stat status {};
  ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A Unix socket is connected to, and its listener gets the names.
TEST(OutputWhereItIs, SocketIsConnectedTo) {
  const Folder folder;
  const fs::path socketPath = folder.Path() / "sock";
  const fs::path input = folder.Path() / "in";
  WriteFile(input, kOld, 0644);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.string().size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  std::string received;
  std::thread server([&] {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) return;
    char buffer[4096];
    for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(connection);
  });
  const ToolRun run = RunTool(kTool, {"-o", socketPath.string(), input.string()}, "", {"LC_ALL=C"});
  if (run.exitCode != 0) ::shutdown(listener, SHUT_RDWR);  // the server waits no more
  server.join();
  ::close(listener);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(received, kSorted);
}

}  // namespace
}  // namespace vesmarin::cli
