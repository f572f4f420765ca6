// The registry is a list that only grows: an entry is added at its head with
// one atomic exchange and retired by a flag, never unlinked, so the signal
// handler may walk it at any moment. A thread that adds, removes or renames a
// file does so with the caught signals blocked in that thread and a counter
// raised; a handler running in another thread waits until the counter is
// back at zero, so that no file is created, or its name reused, behind it.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "system/temporary_files.h"

namespace vesmarin::cli {

struct TemporaryFile::Entry {
  std::atomic<bool> live{true};
  std::atomic<pid_t> process{0};  // a helper process, or 0 for a file
  Entry* next = nullptr;
  char path[1];  // the file's path, NUL-ended, allocated beyond the struct
};

namespace {

using Entry = TemporaryFile::Entry;

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<Entry*> registry{nullptr};
// SIGPIPE was ignored when the tool started: a closed pipe is then a write
// error, as it is for GNU sort.
bool pipeIgnored = false;
std::atomic<int> changing{0};

static_assert(std::atomic<Entry*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

sigset_t CaughtSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kCaught) sigaddset(&set, signal);
  return set;
}

// Ends every registered helper process and removes every registered file;
// safe in a signal handler.
void RemoveRegistered() {
  // Another thread may be creating or removing a file: let it finish.
  while (changing.load() != 0) {
  }
  for (Entry* entry = registry.load(); entry != nullptr; entry = entry->next) {
    if (!entry->live.load()) continue;
    if (const pid_t process = entry->process.load(); process > 0) ::kill(process, SIGTERM);
  }
  for (Entry* entry = registry.load(); entry != nullptr; entry = entry->next) {
    if (entry->live.load() && entry->process.load() == 0) ::unlink(entry->path);
  }
}

void Cleanup(int signal) {
  RemoveRegistered();
  // The signal stays blocked until the handler returns, and then ends the
  // process with its default action.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

Entry* NewEntry(const char* path, std::size_t size) {
  void* room = std::malloc(sizeof(Entry) + size);
  if (room == nullptr) throw std::bad_alloc();
  auto* entry = ::new (room) Entry;
  std::memcpy(entry->path, path, size);
  entry->path[size] = '\0';
  return entry;
}

void Publish(Entry* entry) {
  entry->next = registry.load();
  while (!registry.compare_exchange_weak(entry->next, entry)) {
  }
}

// Raises the counter for a change, with the caught signals blocked in this
// thread, for its lifetime.
class Change {
 public:
  Change() { changing.fetch_add(1); }
  ~Change() { changing.fetch_sub(1); }
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;

 private:
  SignalBlock block_;
};

}  // namespace

SignalBlock::SignalBlock() {
  static_assert(sizeof(sigset_t) <= sizeof saved_);
  const sigset_t caught = CaughtSignals();
  ::pthread_sigmask(SIG_BLOCK, &caught, reinterpret_cast<sigset_t*>(saved_));
}

SignalBlock::~SignalBlock() {
  ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

void PrepareTemporaryFiles() {
  pipeIgnored = ::signal(SIGPIPE, SIG_IGN) == SIG_IGN;
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = Cleanup;
  action.sa_mask = CaughtSignals();
  for (const int signal : kCaught) {
    struct sigaction old {};
    // A signal ignored by whoever started the tool (nohup) stays ignored.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void EndByClosedPipe() {
  if (pipeIgnored) return;
  {
    const SignalBlock block;  // no other signal's handler runs meanwhile
    RemoveRegistered();
  }
  std::fflush(stderr);
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  ::pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
  ::raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);  // not reached: SIGPIPE's default action ends the process
}

std::vector<std::string> DefaultTemporaryFolders() {
  const char* folder = std::getenv("TMPDIR");
  return {folder != nullptr && *folder != '\0' ? folder : "/tmp"};
}

int TemporaryFile::Create(const std::string& folder, const std::string& prefix, Removal) {
  Remove();
  std::string name = folder.empty() ? std::string(".") : folder;
  if (name.back() != '/') name += '/';
  name += prefix + "XXXXXX";
  // The file is made and registered as one change: no signal handler runs
  // between the two.
  Entry* entry = NewEntry(name.c_str(), name.size());
  const Change change;
  const int fd = ::mkostemp(entry->path, O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    std::free(entry);
    return error;
  }
  Publish(entry);
  entry_ = entry;
  path_ = entry->path;
  fd_ = fd;
  return 0;
}

int TemporaryFile::Close() noexcept {
  if (fd_ < 0) return 0;
  // Linux closes the descriptor even when close is interrupted.
  const int result = ::close(std::exchange(fd_, -1));
  return result != 0 && errno != EINTR ? errno : 0;
}

int TemporaryFile::OpenForReading() const {
  int fd = -1;
  do {
    fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int TemporaryFile::RenameTo(const std::string& target) {
  if (entry_ == nullptr) return ENOENT;
  const Change change;
  if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
  entry_->live = false;
  entry_ = nullptr;
  return 0;
}

void TemporaryFile::Remove() noexcept {
  Close();
  if (entry_ == nullptr) return;
  const Change change;
  ::unlink(path_.c_str());
  entry_->live = false;
  entry_ = nullptr;
}

RegisteredProcess::~RegisteredProcess() {
  Forget();
}

void RegisteredProcess::Register(long id) {
  Forget();
  Entry* entry = NewEntry("", 0);
  entry->process = static_cast<pid_t>(id);
  const Change change;
  Publish(entry);
  entry_ = entry;
}

void RegisteredProcess::Forget() noexcept {
  if (entry_ == nullptr) return;
  static_cast<Entry*>(entry_)->live = false;
  entry_ = nullptr;
}

}  // namespace vesmarin::cli
