#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "cli_errors.h"
#include "output_file.h"
#include "windows_text.h"

namespace vesmarin::cli {
namespace {

// Names tried for the temporary file before giving up.
constexpr int kMaxTries = 100;

[[noreturn]] void Fail(const std::string& path, int error) {
  throw OutputError(path + ": " + std::strerror(error));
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
    if (length == 0) Fail(path, system::ErrnoOf(::GetLastError()));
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

// Creates a file of a new name beside `target`, open for writing, and returns
// its descriptor; `name` gets its path.
int CreateTemporary(const std::wstring& target, const std::string& path, std::wstring& name) {
  static constexpr wchar_t kLetters[] =
      L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
  for (int tries = 0; tries < kMaxTries; ++tries) {
    name = FolderPrefix(target) + L".vesmarin-sort-";
    for (int k = 0; k < 8; ++k) name += kLetters[pick(random)];
    const int fd = ::_wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd >= 0) return fd;
    if (errno != EEXIST) Fail(path, errno);
  }
  Fail(path, EEXIST);
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (path.empty()) Fail(path, ENOENT);
  std::wstring target = system::Widen(path);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    Fail(path, EISDIR);
  }
  // A file that may not be written in place is not replaced either: one
  // marked read-only, or one that cannot be opened for writing. Opening it
  // also tells what it is.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    Fail(path, EACCES);
  }
  Handle existing(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!existing.IsOpen()) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) Fail(path, system::ErrnoOf(error));
  } else if (::GetFileType(existing.Get()) != FILE_TYPE_DISK) {
    // A device (NUL, CON), a pipe or a console: written where it is.
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(existing.Get()), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) Fail(path, errno);
    existing.Release();
    return;
  } else if (attributes != INVALID_FILE_ATTRIBUTES &&
             (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A symbolic link has its final target replaced and stays a link.
    target = FinalPath(existing.Get(), path);
  }
  std::wstring temporary;
  fd_ = CreateTemporary(target, path, temporary);
  target_ = system::Narrow(target);
  temporary_ = system::Narrow(temporary);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::_close(fd_);
  if (!temporary_.empty()) ::_wunlink(system::Widen(temporary_).c_str());
}

void OutputFile::Commit() {
  int error = 0;
  if (!temporary_.empty() && ::_commit(fd_) != 0) error = errno;
  if (::_close(std::exchange(fd_, -1)) != 0 && error == 0) error = errno;
  if (!temporary_.empty()) {
    const std::wstring temporary = system::Widen(temporary_);
    if (error == 0 && !::MoveFileExW(temporary.c_str(), system::Widen(target_).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = system::ErrnoOf(::GetLastError());
    }
    if (error != 0) ::_wunlink(temporary.c_str());
    temporary_.clear();
  }
  if (error != 0) Fail(path_, error);
}

}  // namespace vesmarin::cli
