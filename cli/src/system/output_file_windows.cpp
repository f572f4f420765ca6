#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cli_errors.h"
#include "file_name_quoting.h"
#include "system/output_file.h"
#include "system/temporary_files.h"
#include "system/windows_text.h"

namespace vesmarin::cli {
namespace {

// What the names of the tool's temporary files beside the target begin with.
constexpr const char* kPrefix = ".vesmarin-sort-";
// The attributes a replacement file is given from the file it replaces.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Bytes copied at a time into a file rewritten in place.
constexpr unsigned kCopyBlock = 1 << 20;

// The messages name the path as GNU sort does: "open failed: PATH: reason"
// while the file is being opened, "write failed: PATH: reason" after.
[[noreturn]] void FailOpen(const std::string& path, int error) {
  throw OutputError("open failed: " + QuotedFileName(path) + ": " + std::strerror(error));
}

[[noreturn]] void Fail(const std::string& path, int error) {
  throw OutputError("write failed: " + QuotedFileName(path) + ": " + std::strerror(error));
}

// Closes a handle on every way out.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (IsOpen()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool IsOpen() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const noexcept { return handle_; }
  HANDLE Release() noexcept { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// The path of the file `handle` reads with every link followed, in the form
// the wide calls take ("\\?\C:\...").
std::wstring FinalPath(HANDLE handle, const std::string& path) {
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), 0);
    if (length == 0) FailOpen(path, system::ErrnoOf(::GetLastError()));
    if (length < final.size()) {
      final.resize(length);
      return final;
    }
    final.resize(length);
  }
}

// The part of `path` up to its file name: its folder with the separator, a
// drive ("C:"), or nothing.
std::wstring FolderPrefix(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"/\\");
  if (separator != std::wstring::npos) return path.substr(0, separator + 1);
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  return {};
}

// The number of names (hard links) of the file `handle` is open on; 1 when
// the system cannot tell.
DWORD LinkCount(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  return ::GetFileInformationByHandle(handle, &information) ? information.nNumberOfLinks : 1;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path.empty()) FailOpen(path, ENOENT);
  std::wstring target = system::Widen(path);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    FailOpen(path, EISDIR);
  }
  // A file that may not be written in place is not replaced either: one
  // marked read-only, or one that cannot be opened for writing. Opening it
  // also tells what it is.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    FailOpen(path, EACCES);
  }
  Handle existing(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!existing.IsOpen()) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) FailOpen(path, system::ErrnoOf(error));
  } else if (::GetFileType(existing.Get()) != FILE_TYPE_DISK) {
    // A device (NUL, CON), a pipe or a console: written where it is.
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(existing.Get()), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) FailOpen(path, errno);
    existing.Release();
    way_ = Way::kWhereItIs;
    return;
  } else if (attributes != INVALID_FILE_ATTRIBUTES &&
             (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A symbolic link has its final target replaced and stays a link.
    target = FinalPath(existing.Get(), path);
  }
  target_ = system::Narrow(target);
  const std::string folder = system::Narrow(FolderPrefix(target));
  if (existing.IsOpen()) {
    targetFd_ =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(existing.Get()), _O_WRONLY | _O_BINARY);
    if (targetFd_ < 0) FailOpen(path, errno);
    existing.Release();
    // A file of several names keeps them all: it is rewritten in place.
    if (LinkCount(reinterpret_cast<HANDLE>(::_get_osfhandle(targetFd_))) > 1) way_ = Way::kInPlace;
  }
  // The output goes to a temporary file beside the target, or for a file
  // rewritten in place where that cannot be made, in the temporary folder.
  int error = temporary_.Create(folder.empty() ? "." : folder, kPrefix, Removal::kByTool);
  if (error != 0 && targetFd_ >= 0) {
    way_ = Way::kInPlace;
    error = temporary_.Create(DefaultTemporaryFolders().front(), kPrefix, Removal::kByTool);
  }
  if (error != 0) FailOpen(path, error);
  fd_ = temporary_.Fd();
}

OutputFile::~OutputFile() {
  // The temporary file closes and goes with its own object.
  if (fd_ >= 0 && fd_ != temporary_.Fd()) ::_close(fd_);
  if (targetFd_ >= 0) ::_close(targetFd_);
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
      if (::_close(std::exchange(fd_, -1)) != 0) Fail(path_, errno);
      break;
  }
}

void OutputFile::Replace() {
  int error = ::_commit(fd_) != 0 ? errno : 0;
  if (error == 0 && targetFd_ < 0) {
    // A new file.
    fd_ = -1;
    if (const int closed = temporary_.Close(); closed != 0) error = closed;
    if (error == 0) error = temporary_.RenameTo(target_);
    temporary_.Remove();
    if (error != 0) Fail(path_, error);
    return;
  }
  if (error != 0) {
    fd_ = -1;
    temporary_.Remove();
    Fail(path_, error);
  }
  // ReplaceFileW gives the new file the old one's ACL, attributes, creation
  // time and streams. Neither file may be open for it.
  ::_close(std::exchange(targetFd_, -1));
  fd_ = -1;
  temporary_.Close();
  const std::wstring temporary = system::Widen(temporary_.Path());
  // The attributes are given to the new file first, where ReplaceFileW might
  // not carry them (Wine's does not).
  const DWORD attributes = ::GetFileAttributesW(system::Widen(target_).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    ::SetFileAttributesW(temporary.c_str(), attributes & kCarriedAttributes);
  }
  if (::ReplaceFileW(system::Widen(target_).c_str(), temporary.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    // The temporary file is the target now: its record goes without a file.
    temporary_.Remove();
    return;
  }
  error = system::ErrnoOf(::GetLastError());
  // What ReplaceFileW could not carry over: the file keeps its identity and
  // gets the new content in place instead.
  Handle target(::CreateFileW(system::Widen(target_).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  const int reading = target.IsOpen() ? temporary_.OpenForReading() : -1;
  if (reading < 0) {
    temporary_.Remove();
    Fail(path_, error);
  }
  targetFd_ =
      ::_open_osfhandle(reinterpret_cast<intptr_t>(target.Release()), _O_WRONLY | _O_BINARY);
  fd_ = reading;
  CopyInPlace();
}

void OutputFile::CopyInPlace() {
  if (fd_ == temporary_.Fd()) {
    // Read back from the start.
    if (::_lseeki64(fd_, 0, SEEK_SET) != 0) Fail(path_, errno);
  }
  if (::_chsize_s(targetFd_, 0) != 0 || ::_lseeki64(targetFd_, 0, SEEK_SET) != 0)
    Fail(path_, errno);
  std::string block(kCopyBlock, '\0');
  for (;;) {
    const int got = ::_read(fd_, block.data(), kCopyBlock);
    if (got < 0) Fail(path_, errno);
    if (got == 0) break;
    for (int written = 0; written < got;) {
      const int part =
          ::_write(targetFd_, block.data() + written, static_cast<unsigned>(got - written));
      if (part < 0) Fail(path_, errno);
      written += part;
    }
  }
  if (::_close(std::exchange(targetFd_, -1)) != 0) Fail(path_, errno);
  const int written = std::exchange(fd_, -1);
  if (written != temporary_.Fd()) ::_close(written);
  temporary_.Remove();
}

}  // namespace vesmarin::cli
