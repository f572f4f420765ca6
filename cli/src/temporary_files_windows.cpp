// On Windows the registry is a list under a lock: the console control
// handler runs on a thread of its own, where it may wait for the lock.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <list>
#include <mutex>
#include <random>
#include <utility>

#include "temporary_files.h"
#include "windows_text.h"

namespace vesmarin::cli {

struct TemporaryFile::Entry {
  std::wstring path;
  HANDLE process = nullptr;  // a helper process, or none for a file
};

namespace {

using Entry = TemporaryFile::Entry;

// Names tried for a new file before giving up.
constexpr int kMaxTries = 100;

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// A list, because handles keep pointers to their entries, and these must survive other entries
// coming and going.
std::list<Entry>& Registry() {
  static std::list<Entry> entries;
  return entries;
}

BOOL WINAPI Cleanup(DWORD) {
  const std::lock_guard hold(Lock());
  // Every helper is told to end before the first deletion, since a file one still holds open can
  // refuse to be deleted.
  for (const Entry& entry : Registry()) {
    if (entry.process != nullptr) ::TerminateProcess(entry.process, 1);
  }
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

// Matches by address, not content; `entry` dangles afterwards, so callers null their own pointer
// first.
void Drop(const Entry* entry) {
  const std::lock_guard hold(Lock());
  Registry().remove_if([entry](const Entry& held) { return &held == entry; });
}

}  // namespace

// Nothing to block here: the registry's lock keeps Cleanup out during changes.
SignalBlock::SignalBlock() : saved_{} {}
SignalBlock::~SignalBlock() = default;

void PrepareTemporaryFiles() {
  ::SetConsoleCtrlHandler(Cleanup, TRUE);
}

std::vector<std::string> DefaultTemporaryFolders() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  // 0 means failure, and a value above the buffer's size is the room needed; both fall back to the
  // current folder.
  if (length == 0 || length > folder.size()) return {"."};
  folder.resize(length);
  return {system::Narrow(folder)};
}

int TemporaryFile::Create(const std::string& folder, const std::string& prefix) {
  Remove();
  static constexpr wchar_t kLetters[] =
      L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(std::random_device{}());
  // The array holds 62 letters and digits and a terminating null, so 63 - 2 gives 61, the last
  // usable index.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
  std::wstring base = system::Widen(folder.empty() ? "." : folder);
  if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
  base += system::Widen(prefix);
  for (int tries = 0; tries < kMaxTries; ++tries) {
    std::wstring name = base;
    for (int k = 0; k < 6; ++k) name += kLetters[pick(random)];
    // Held from creation to registration, so that Cleanup cannot run in between and miss the new
    // file. Add would lock the same non-recursive mutex again, hence the direct push_back.
    const std::lock_guard hold(Lock());
    const int fd = ::_wopen(name.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      Registry().push_back({name, nullptr});
      entry_ = &Registry().back();
      path_ = system::Narrow(name);
      fd_ = fd;
      return 0;
    }
    // Only a name already taken is worth another try.
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int TemporaryFile::Close() noexcept {
  if (fd_ < 0) return 0;
  // The descriptor is cleared before the result is known, so a failed close is not repeated.
  return ::_close(std::exchange(fd_, -1)) != 0 ? errno : 0;
}

int TemporaryFile::OpenForReading() const {
  return ::_wopen(system::Widen(path_).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// Call Close first: the descriptor is opened without delete sharing, so the move fails while it is
// open. A failed move keeps the entry, leaving the file to Remove.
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
  // Windows refuses to delete the file while this descriptor is open.
  Close();
  if (entry_ == nullptr) return;
  ::DeleteFileW(entry_->path.c_str());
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
