// On Windows the registry is a list under a lock: the console control
// handler runs on a thread of its own, where it may wait for the lock. A run
// (Removal::kBySystem) is made delete-on-close, and the registry keeps a
// handle on it open until it is removed: the system removes it when that
// handle closes, also when the tool is killed, and its other handles
// (readers, a compress program's) are opened sharing deletion.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <list>
#include <mutex>
#include <random>
#include <utility>

#include "system/temporary_files.h"
#include "system/windows_text.h"

namespace vesmarin::cli {

struct TemporaryFile::Entry {
  std::wstring path;
  HANDLE process = nullptr;  // a helper process, or none for a file
  // A file the system removes: the handle whose closing removes it.
  HANDLE keeper = INVALID_HANDLE_VALUE;
};

namespace {

using Entry = TemporaryFile::Entry;

// Names tried for a new file before giving up.
constexpr int kMaxTries = 100;
// Every file is shared for reading and writing, as the C runtime shares it;
// a run also for deletion, which its delete-on-close handle requires of
// every other handle.
constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kSharedRun = kShared | FILE_SHARE_DELETE;

// Recursive: StartRegistered holds it (SignalBlock) while it registers.
std::recursive_mutex& Lock() {
  static std::recursive_mutex lock;
  return lock;
}

std::list<Entry>& Registry() {
  static std::list<Entry> entries;
  return entries;
}

BOOL WINAPI Cleanup(DWORD) {
  const std::lock_guard hold(Lock());
  for (const Entry& entry : Registry()) {
    if (entry.process != nullptr) ::TerminateProcess(entry.process, 1);
  }
  // A run still open is marked for deletion and goes with its last handle.
  for (const Entry& entry : Registry()) {
    if (entry.process == nullptr) ::DeleteFileW(entry.path.c_str());
  }
  return FALSE;  // the default handler then ends the process
}

Entry* Add(Entry entry) {
  const std::lock_guard hold(Lock());
  Registry().push_back(std::move(entry));
  return &Registry().back();
}

void Drop(const Entry* entry) {
  const std::lock_guard hold(Lock());
  Registry().remove_if([entry](const Entry& held) { return &held == entry; });
}

// A descriptor on `handle`, which it then owns; -1 and errno on failure,
// the handle closed.
int DescriptorOf(HANDLE handle, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
  if (fd < 0) {
    const int error = errno;
    ::CloseHandle(handle);
    errno = error;
  }
  return fd;
}

}  // namespace

SignalBlock::SignalBlock() : saved_{} {
  Lock().lock();
}

SignalBlock::~SignalBlock() {
  Lock().unlock();
}

void PrepareTemporaryFiles() {
  ::SetConsoleCtrlHandler(Cleanup, TRUE);
}

// Windows has no SIGPIPE: the caller reports the closed pipe as a write
// error.
void EndByClosedPipe() {}

std::vector<std::string> DefaultTemporaryFolders() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length == 0 || length > folder.size()) return {"."};
  folder.resize(length);
  return {system::Narrow(folder)};
}

int TemporaryFile::Create(const std::string& folder, const std::string& prefix, Removal removal) {
  Remove();
  static constexpr wchar_t kLetters[] =
      L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
  std::wstring base = system::Widen(folder.empty() ? "." : folder);
  if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
  base += system::Widen(prefix);
  const bool run = removal == Removal::kBySystem;
  for (int tries = 0; tries < kMaxTries; ++tries) {
    std::wstring name = base;
    for (int k = 0; k < 6; ++k) name += kLetters[pick(random)];
    // Made and registered as one change: the control handler sees both or
    // neither.
    const std::lock_guard hold(Lock());
    const HANDLE handle = ::CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE | (run ? DELETE : 0), run ? kSharedRun : kShared,
        nullptr, CREATE_NEW,
        run ? FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE : FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return system::ErrnoOf(error);
    }
    HANDLE own = handle;
    HANDLE keeper = INVALID_HANDLE_VALUE;
    if (run && !::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &own, 0,
                                  FALSE, DUPLICATE_SAME_ACCESS)) {
      const int error = system::ErrnoOf(::GetLastError());
      ::CloseHandle(handle);
      return error;
    }
    if (run) keeper = handle;
    const int fd = DescriptorOf(own, _O_RDWR);
    if (fd < 0) {
      const int error = errno;
      if (run) ::CloseHandle(keeper);
      ::DeleteFileW(name.c_str());
      return error;
    }
    Registry().push_back({name, nullptr, keeper});
    entry_ = &Registry().back();
    path_ = system::Narrow(name);
    fd_ = fd;
    return 0;
  }
  return EEXIST;
}

int TemporaryFile::Close() noexcept {
  if (fd_ < 0) return 0;
  return ::_close(std::exchange(fd_, -1)) != 0 ? errno : 0;
}

int TemporaryFile::OpenForReading() const {
  if (entry_ == nullptr) {
    errno = ENOENT;
    return -1;
  }
  const HANDLE handle = ::CreateFileW(entry_->path.c_str(), GENERIC_READ, kSharedRun, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = system::ErrnoOf(::GetLastError());
    return -1;
  }
  return DescriptorOf(handle, _O_RDONLY);
}

int TemporaryFile::RenameTo(const std::string& target) {
  if (entry_ == nullptr) return ENOENT;
  if (!::MoveFileExW(entry_->path.c_str(), system::Widen(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return system::ErrnoOf(::GetLastError());
  }
  Drop(std::exchange(entry_, nullptr));
  return 0;
}

void TemporaryFile::Remove() noexcept {
  Close();
  if (entry_ == nullptr) return;
  if (entry_->keeper != INVALID_HANDLE_VALUE) {
    // Its last handle: the system removes the file as it closes.
    ::CloseHandle(entry_->keeper);
  } else {
    ::DeleteFileW(entry_->path.c_str());
  }
  Drop(std::exchange(entry_, nullptr));
}

RegisteredProcess::~RegisteredProcess() {
  Forget();
}

void RegisteredProcess::Register(long id) {
  Forget();
  HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id));
  if (process != nullptr) entry_ = Add({L"", process});
}

void RegisteredProcess::Forget() noexcept {
  if (entry_ == nullptr) return;
  auto* entry = static_cast<Entry*>(std::exchange(entry_, nullptr));
  ::CloseHandle(entry->process);
  Drop(entry);
}

}  // namespace vesmarin::cli
