#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "system/system_io.h"
#include "system/windows_text.h"

namespace vesmarin::cli::system {
namespace {

// ReadFile and WriteFile count in DWORD: larger requests go in parts.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;
// A pipe's buffer: runs pass through a compress program in blocks this size.
constexpr DWORD kPipeBuffer = 1 << 16;

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Sets errno from GetLastError and returns -1.
std::int64_t Failed() {
  errno = ErrnoOf(::GetLastError());
  return -1;
}

}  // namespace

void PrepareStandardStreams() {
  for (const int fd : {kStandardInput, kStandardOutput, kStandardError}) ::_setmode(fd, _O_BINARY);
}

ReadableFile::ReadableFile(const std::string& path) {
  if (path == "-") {
    fd_ = kStandardInput;
    return;
  }
  const std::wstring wide = Widen(path);
  std::FILE* stream = ::_wfopen(wide.c_str(), L"rbN");
  if (stream == nullptr) {
    // Windows refuses to open a folder as "access denied": say what it is.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (errno == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
    }
    return;
  }
  stream_ = stream;
  fd_ = ::_fileno(stream);
}

ReadableFile::~ReadableFile() {
  if (stream_ != nullptr) std::fclose(static_cast<std::FILE*>(stream_));
}

int ReadAccess(const std::string& path) {
  // Only a missing file is told here: a folder is read as one (ReadableFile
  // says EISDIR), and a device (NUL, CON) shows no attributes.
  if (::GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : 0;
}

int WriteAccess(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? EACCES : 0;
  }
  const DWORD error = ::GetLastError();
  // A device (NUL, CON) has no attributes to show; a new file needs its folder.
  if (error != ERROR_FILE_NOT_FOUND) return error == ERROR_PATH_NOT_FOUND ? ENOENT : 0;
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return 0;
  const DWORD folder = ::GetFileAttributesW(Widen(path.substr(0, slash + 1)).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES) return ENOENT;
  return (folder & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
}

std::int64_t ReadSome(int fd, char* into, std::size_t size) {
  DWORD got = 0;
  const auto want = static_cast<DWORD>(std::min(size, kMaxTransfer));
  if (!::ReadFile(HandleOf(fd), into, want, &got, nullptr)) {
    // A pipe whose writer has gone has ended.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return Failed();
  }
  return got;
}

std::int64_t ReadAt(int fd, char* into, std::size_t size, std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  const auto want = static_cast<DWORD>(std::min(size, kMaxTransfer));
  if (!::ReadFile(HandleOf(fd), into, want, &got, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    return Failed();
  }
  return got;
}

std::int64_t WriteSome(int fd, const char* bytes, std::size_t size) {
  DWORD written = 0;
  const auto want = static_cast<DWORD>(std::min(size, kMaxTransfer));
  if (!::WriteFile(HandleOf(fd), bytes, want, &written, nullptr)) return Failed();
  return written;
}

bool RegularFileExtent(int fd, std::int64_t& position, std::int64_t& size) {
  struct _stat64 status {};
  if (::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
  const std::int64_t at = ::_lseeki64(fd, 0, SEEK_CUR);
  if (at < 0) return false;
  position = at;
  size = status.st_size;
  return true;
}

bool Seek(int fd, std::int64_t offset) {
  return ::_lseeki64(fd, offset, SEEK_SET) >= 0;
}

bool OpenPipe(int& read, int& write) {
  HANDLE ends[2];
  // Not inheritable (no security attributes): a child gets an end only
  // through a copy made for it.
  if (!::CreatePipe(&ends[0], &ends[1], nullptr, kPipeBuffer)) return Failed() == 0;
  read = ::_open_osfhandle(reinterpret_cast<intptr_t>(ends[0]), _O_RDONLY | _O_BINARY);
  write =
      read < 0 ? -1 : ::_open_osfhandle(reinterpret_cast<intptr_t>(ends[1]), _O_WRONLY | _O_BINARY);
  if (write >= 0) return true;
  const int error = errno;
  if (read >= 0) {
    ::_close(read);
  } else {
    ::CloseHandle(ends[0]);
  }
  ::CloseHandle(ends[1]);
  errno = error;
  return false;
}

int Close(int fd) {
  return ::_close(fd) != 0 ? errno : 0;
}

std::vector<std::string> Utf8Arguments(std::span<wchar_t* const> arguments) {
  std::vector<std::string> utf8;
  utf8.reserve(arguments.size());
  for (const wchar_t* argument : arguments) utf8.push_back(Narrow(argument));
  return utf8;
}

}  // namespace vesmarin::cli::system
