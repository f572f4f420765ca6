#include <fcntl.h>
#include <linux/magic.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "cli_errors.h"
#include "file_name_quoting.h"
#include "system/file_attributes_posix.h"
#include "system/output_file.h"
#include "system/temporary_files.h"
#include "system/write_back.h"

namespace vesmarin::cli {
namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinks = 40;
// What the names of the tool's temporary files in the target's folder begin
// with.
constexpr const char* kPrefix = ".vesmarin-sort-";
// Bytes copied by one call when copy_file_range cannot serve.
constexpr std::size_t kCopyBlock = 1 << 20;

// The messages name the path as GNU sort does: "open failed: PATH: reason"
// while the file is being opened, "write failed: PATH: reason" after.
[[noreturn]] void FailOpen(const std::string& path, int error) {
  throw OutputError("open failed: " + QuotedFileName(path) + ": " + std::strerror(error));
}

[[noreturn]] void Fail(const std::string& path, int error) {
  throw OutputError("write failed: " + QuotedFileName(path) + ": " + std::strerror(error));
}

// Closes a descriptor on every way out unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const noexcept { return fd_; }
  int Release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The folder that holds the last part of `path`.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Whether the link `path` lies in /proc, whose links (/proc/self/fd/1 that
// /dev/stdout names) stand for open files rather than paths.
bool IsProcessLink(const std::string& path) {
  const Descriptor link(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct statfs system {};
  return link.Get() >= 0 && ::fstatfs(link.Get(), &system) == 0 &&
         system.f_type == PROC_SUPER_MAGIC;
}

// Where `path` leads with the symbolic links at its end followed, a relative
// one from the folder that holds it. `status` gets the status of what the
// result names; `exists` is false when nothing is there (a missing file or a
// dangling link), `throughProcess` true when a link of /proc was met (and
// following stopped there). Errors name `path`.
std::string FollowLinks(const std::string& path, struct stat& status, bool& exists,
                        bool& throughProcess) {
  std::string current = path;
  std::string text(PATH_MAX, '\0');
  throughProcess = false;
  for (int links = 0;; ++links) {
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) FailOpen(path, errno);
      exists = false;
      return current;
    }
    exists = true;
    if (!S_ISLNK(status.st_mode)) return current;
    if (IsProcessLink(current)) {
      throughProcess = true;
      return current;
    }
    if (links == kMaxLinks) FailOpen(path, ELOOP);
    const ssize_t size = ::readlink(current.c_str(), text.data(), text.size());
    if (size < 0) FailOpen(path, errno);
    const std::string_view link(text.data(), static_cast<std::size_t>(size));
    if (link.starts_with('/')) {
      current = link;
    } else {
      std::string folder = FolderOf(current);
      if (folder != "/") folder += '/';
      current = folder.append(link);
    }
  }
}

// A file without a name, open for reading and writing, that holds the output
// until it is copied over the target: in the target's folder where that may
// be written, else in TMPDIR (or /tmp). Nothing is left of it on any exit.
int CreateUnnamed(const std::string& folder, const std::string& path) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0) return fd;
  const char* variable = std::getenv("TMPDIR");
  const std::string temporaries = variable != nullptr && *variable != '\0' ? variable : "/tmp";
  fd = ::open(temporaries.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  TemporaryFile named;
  named.CreateIn(temporaries, kPrefix, Removal::kByTool);  // its error names the folder
  fd = ::dup(named.Fd());
  if (fd < 0) FailOpen(path, errno);
  return fd;
}

// A connection to the socket at `path`, which open() refuses.
int ConnectSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) FailOpen(path, ENAMETOOLONG);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.Get() < 0) FailOpen(path, errno);
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    FailOpen(path, errno);
  }
  return socket.Release();
}

// Whether the sticky folder whose status is `folder` keeps the process from
// renaming over a file owned by `owner` (only the file's or the folder's owner
// may, or root).
bool StickyForbids(const struct stat& folder, uid_t owner) {
  const uid_t user = ::geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && user != 0 && user != owner && user != folder.st_uid;
}

// The reasons a rename over an existing file fails that an in-place copy
// does not share.
bool RenameRefused(int error) {
  return error == EBUSY || error == EPERM || error == EACCES || error == EXDEV;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path.empty()) FailOpen(path, ENOENT);
  // What the path opens now: the file that is written in place, or the one
  // whose attributes a replacement must carry.
  do {
    targetFd_ = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (targetFd_ < 0 && errno == EINTR);
  if (targetFd_ < 0 && errno == ENXIO) {
    // A socket: connected to where it lives.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
      fd_ = ConnectSocket(path);
      way_ = Way::kWhereItIs;
      return;
    }
    errno = ENXIO;
  }
  if (targetFd_ < 0 && errno != ENOENT) FailOpen(path, errno);

  struct stat status {};
  if (targetFd_ >= 0 && ::fstat(targetFd_, &status) != 0) FailOpen(path, errno);
  if (targetFd_ >= 0 && !S_ISREG(status.st_mode)) {
    // A device, FIFO or terminal.
    fd_ = targetFd_;
    targetFd_ = -1;
    way_ = Way::kWhereItIs;
    return;
  }

  struct stat linked {};
  bool exists = false;
  bool throughProcess = false;
  target_ = FollowLinks(path, linked, exists, throughProcess);
  const std::string folder = FolderOf(target_);
  if (targetFd_ < 0) {
    if (exists) FailOpen(path, ENOENT);  // gone meanwhile, or a /proc link to nothing
    // A new file, made by the rename: 0666 less the umask, as open would
    // make it.
    if (const int error = temporary_.Create(folder, kPrefix, Removal::kByTool); error != 0)
      FailOpen(path, error);
    fd_ = temporary_.Fd();
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_, 0666 & ~mask) != 0) FailOpen(path, errno);
    system::StartWriteBack(fd_);
    return;
  }

  // An existing regular file: replaced where nothing would be lost.
  const bool sameFile = exists && linked.st_dev == status.st_dev && linked.st_ino == status.st_ino;
  struct stat folderStatus {};
  const Descriptor folderFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  bool replace = sameFile && !throughProcess && status.st_nlink == 1 && folderFd.Get() >= 0 &&
                 ::fstat(folderFd.Get(), &folderStatus) == 0 &&
                 !StickyForbids(folderStatus, status.st_uid) &&
                 SameMount(folderFd.Get(), targetFd_);
  if (replace) {
    replace = temporary_.Create(folder, kPrefix, Removal::kByTool) == 0 &&
              CarryAttributes(targetFd_, temporary_.Fd(), status);
    if (replace) {
      fd_ = temporary_.Fd();
      system::StartWriteBack(fd_);
    } else {
      temporary_.Remove();
    }
  }
  if (!replace) {
    way_ = Way::kInPlace;
    fd_ = CreateUnnamed(folder, path);
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && fd_ == temporary_.Fd()) system::StopWriteBack();
  // The temporary file closes and goes with its own object.
  if (fd_ >= 0 && fd_ != temporary_.Fd()) ::close(fd_);
  if (targetFd_ >= 0) ::close(targetFd_);
}

void OutputFile::Commit() {
  switch (way_) {
    case Way::kReplace:
      Replace();
      break;
    case Way::kInPlace:
      CopyInPlace();
      break;
    case Way::kWhereItIs:
      // Linux closes the descriptor even when close is interrupted.
      if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) Fail(path_, errno);
      break;
  }
}

void OutputFile::Replace() {
  // The bytes handed to the disk as they were written leave the fsync the
  // last few megabytes.
  system::StopWriteBack();
  int error = 0;
  if (::fsync(fd_) != 0) error = errno;
  if (error == 0) error = temporary_.RenameTo(target_);
  if (error != 0 && targetFd_ >= 0 && RenameRefused(error)) {
    // The folder turned out not to allow the rename: the file keeps its
    // inode instead.
    CopyInPlace();
    return;
  }
  fd_ = -1;
  if (const int closed = temporary_.Close(); closed != 0 && error == 0) error = closed;
  temporary_.Remove();
  if (targetFd_ >= 0) ::close(std::exchange(targetFd_, -1));
  if (error != 0) Fail(path_, error);
}

void OutputFile::CopyInPlace() {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) Fail(path_, errno);
  const auto size = static_cast<std::size_t>(status.st_size);
  if (::ftruncate(targetFd_, 0) != 0) Fail(path_, errno);
  off_t from = 0;
  off_t to = 0;
  bool kernelCopy = true;
  std::string block;
  while (static_cast<std::size_t>(from) < size) {
    const std::size_t left = size - static_cast<std::size_t>(from);
    ssize_t copied = -1;
    if (kernelCopy) {
      copied = ::copy_file_range(fd_, &from, targetFd_, &to, left, 0);
      if (copied < 0 &&
          (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        kernelCopy = false;
        continue;
      }
    } else {
      block.resize(std::min(left, kCopyBlock));
      copied = ::pread(fd_, block.data(), block.size(), from);
      if (copied > 0) {
        for (ssize_t written = 0; written < copied;) {
          const ssize_t part = ::pwrite(targetFd_, block.data() + written,
                                        static_cast<std::size_t>(copied - written), to);
          if (part < 0) {
            if (errno == EINTR) continue;
            Fail(path_, errno);
          }
          written += part;
          to += part;
        }
        from += copied;
      }
    }
    if (copied < 0 && errno != EINTR) Fail(path_, errno);
    if (copied == 0) Fail(path_, EIO);  // the temporary file shrank
  }
  if (::close(std::exchange(targetFd_, -1)) != 0 && errno != EINTR) Fail(path_, errno);
  const int written = std::exchange(fd_, -1);
  if (written != temporary_.Fd()) ::close(written);
  temporary_.Remove();
}

}  // namespace vesmarin::cli
