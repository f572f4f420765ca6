/*
 * Passes each request to a few POSIX calls and leaves the reason for a failure in errno or returns
 * it. Reads and writes may be short and are not repeated here, so a caller that needs every byte
 * must call again. The access checks look at the path alone, so a later open can still fail.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/system_io.h"
#include "system/write_back.h"

namespace vesmarin::cli::system {

void PrepareStandardStreams() {}

ReadableFile::ReadableFile(const std::string& path) {
  if (path == "-") {
    fd_ = kStandardInput;
    return;
  }
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
}

ReadableFile::~ReadableFile() {
  // Skips both -1, a failed open, and 0, the standard input borrowed for "-".
  if (fd_ > kStandardInput) ::close(fd_);
}

int ReadAccess(const std::string& path) {
  // AT_EACCESS checks the effective ids, as open does; the default would check the real ones.
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int WriteAccess(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return EISDIR;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
  }
  if (errno != ENOENT || path.empty()) return errno;
  // A new file (or a dangling link's target): its folder must let it be made.
  const std::size_t slash = path.find_last_of('/');
  // "out/a" gives "out", "a" gives "." and "/a" gives "/".
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  if (::stat(folder.c_str(), &status) != 0) return errno;
  if (!S_ISDIR(status.st_mode)) return ENOTDIR;
  // Adding a name to a folder takes search permission as well as write permission.
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

std::int64_t ReadSome(int fd, char* into, std::size_t size) {
  return ::read(fd, into, size);
}

std::int64_t ReadAt(int fd, char* into, std::size_t size, std::int64_t offset) {
  return ::pread(fd, into, size, static_cast<off_t>(offset));
}

std::int64_t WriteSome(int fd, const char* bytes, std::size_t size) {
  const ssize_t written = ::write(fd, bytes, size);
  // Skipped after a failed write, so its errno reaches the caller untouched.
  if (written > 0) WroteBytes(fd, static_cast<std::size_t>(written));
  return written;
}

bool RegularFileExtent(int fd, std::int64_t& position, std::int64_t& size) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return false;
  position = at;
  size = status.st_size;
  return true;
}

bool Seek(int fd, std::int64_t offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool OpenPipe(int& read, int& write) {
  int ends[2];
  // The flag is set as the pipe is made, leaving no gap in which another thread's child could
  // inherit the ends.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  read = ends[0];
  write = ends[1];
  return true;
}

int Close(int fd) {
  // Linux closes the descriptor even when close is interrupted.
  return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

}  // namespace vesmarin::cli::system
