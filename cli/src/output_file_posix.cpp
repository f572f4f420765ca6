#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <utility>

#include "cli_errors.h"

namespace vesmarin::cli {
namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinks = 40;
// Names tried for the temporary file before giving up.
constexpr int kMaxTries = 100;

[[noreturn]] void Fail(const std::string& path, int error) {
  throw OutputError(path + ": " + std::strerror(error));
}

// The folder that holds the last part of `path`.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// `path` with the symbolic links at its end followed, a relative one from the
// folder that holds it. `status` gets the status of what the result names;
// returns false in `exists` when nothing is there (a missing file or a
// dangling link). Errors name `path`.
std::string FollowLinks(const std::string& path, struct stat& status, bool& exists) {
  std::string current = path;
  std::string text(PATH_MAX, '\0');
  for (int links = 0;; ++links) {
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) Fail(path, errno);
      exists = false;
      return current;
    }
    if (!S_ISLNK(status.st_mode)) {
      exists = true;
      return current;
    }
    if (links == kMaxLinks) Fail(path, ELOOP);
    const ssize_t size = ::readlink(current.c_str(), text.data(), text.size());
    if (size < 0) Fail(path, errno);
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

// Creates a file of a new name in `folder`, open for writing with `mode` less
// the umask (applied by the system, with the folder's default ACL), and
// returns its descriptor; `name` gets its path.
int CreateTemporary(const std::string& folder, mode_t mode, const std::string& path,
                    std::string& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int tries = 0; tries < kMaxTries; ++tries) {
    name = (folder == "/" ? folder : folder + "/") + ".vesmarin-sort-";
    for (int k = 0; k < 8; ++k) name += kLetters[pick(random)];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EINTR) Fail(path, errno);
  }
  Fail(path, EEXIST);
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path.empty()) Fail(path, ENOENT);
  struct stat status {};
  bool exists = false;
  target_ = FollowLinks(path, status, exists);

  if (exists && !S_ISREG(status.st_mode)) {
    // A device, FIFO or terminal: written where it is. A folder fails here.
    do {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) Fail(path, errno);
    return;
  }

  // A file the process could not write in place is not replaced either.
  if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) Fail(path, errno);
  fd_ = CreateTemporary(FolderOf(target_), exists ? S_IRUSR | S_IWUSR : 0666, path, temporary_);
  if (exists) {
    // The owner and group are kept where the process may set them (as root,
    // or a group the user is in); otherwise the file becomes the user's, as
    // any file the user writes anew. The owner goes first: changing it clears
    // the set-user-ID and set-group-ID bits.
    if (::fchown(fd_, status.st_uid, status.st_gid) != 0) {
      [[maybe_unused]] const int groupOnly = ::fchown(fd_, static_cast<uid_t>(-1), status.st_gid);
    }
    if (::fchmod(fd_, status.st_mode & 07777) != 0) {
      const int error = errno;
      ::close(std::exchange(fd_, -1));
      ::unlink(temporary_.c_str());
      Fail(path, error);
    }
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void OutputFile::Commit() {
  int error = 0;
  if (!temporary_.empty() && ::fsync(fd_) != 0) error = errno;
  // Linux closes the descriptor even when close is interrupted.
  if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR && error == 0) error = errno;
  if (!temporary_.empty()) {
    if (error == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  if (error != 0) Fail(path_, error);
}

}  // namespace vesmarin::cli
