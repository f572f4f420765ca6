#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "cli_errors.h"
#include "temporary_files.h"

namespace vesmarin::cli {
namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinks = 40;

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
  // The temporary file is one of the tool's: removed on every error and on
  // the signals that end the process.
  if (const int error = temporaryFile_.Create(FolderOf(target_), ".vesmarin-sort-"); error != 0) {
    Fail(path, error);
  }
  fd_ = temporaryFile_.Fd();
  temporary_ = temporaryFile_.Path();
  mode_t mode = 0;
  if (exists) {
    // The owner and group are kept where the process may set them (as root,
    // or a group the user is in); otherwise the file becomes the user's, as
    // any file the user writes anew. The owner goes first: changing it clears
    // the set-user-ID and set-group-ID bits.
    if (::fchown(fd_, status.st_uid, status.st_gid) != 0) {
      [[maybe_unused]] const int groupOnly = ::fchown(fd_, static_cast<uid_t>(-1), status.st_gid);
    }
    mode = status.st_mode & 07777;
  } else {
    // A new file: 0666 less the umask, as open would make it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) {
    const int error = errno;
    fd_ = -1;
    temporaryFile_.Remove();
    Fail(path, error);
  }
}

OutputFile::~OutputFile() {
  // A file written in place is closed here; the temporary file closes and
  // goes with its own object.
  if (temporary_.empty() && fd_ >= 0) ::close(fd_);
}

void OutputFile::Commit() {
  if (temporary_.empty()) {
    // Linux closes the descriptor even when close is interrupted.
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) Fail(path_, errno);
    return;
  }
  fd_ = -1;
  temporary_.clear();
  int error = 0;
  if (::fsync(temporaryFile_.Fd()) != 0) error = errno;
  if (const int closed = temporaryFile_.Close(); closed != 0 && error == 0) error = closed;
  if (error == 0) error = temporaryFile_.RenameTo(target_);
  if (error != 0) {
    temporaryFile_.Remove();
    Fail(path_, error);
  }
}

}  // namespace vesmarin::cli
