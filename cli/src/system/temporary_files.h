// The tool's temporary files (sorted runs, the -o file before its rename)
// and the helper processes that write them: every one is registered while it
// exists, so that none stays behind after success, an error, or a signal that
// ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesmarin::cli {

// Readies the process for temporary files; called once, first thing. On
// POSIX systems SIGINT, SIGTERM and SIGHUP (each unless it was ignored when
// the tool started) get a handler that removes every registered file, ends
// every registered helper process with SIGTERM, and raises the signal again
// with its default action, so that the exit status still tells the caller
// what happened. SIGPIPE is ignored: a closed output shows as EPIPE, which
// ends the tool through EndByClosedPipe once the ordinary path has removed
// the files. SIGXFSZ is ignored, so that a write beyond the file-size limit
// fails with EFBIG ("File too large") instead of ending the process. On
// Windows a console control handler (Ctrl-C, Ctrl-Break, closing the console)
// removes the files.
void PrepareTemporaryFiles();

// Ends the tool as a closed pipe ends GNU sort, once its reader has gone
// (standard output, an -o FIFO, the compress program): on POSIX systems every
// registered helper process is ended and every registered file removed, then
// SIGPIPE is raised with its default action (status 141 in a shell). Returns
// where SIGPIPE was ignored when the tool started, as GNU sort then reports a
// write error, and on Windows, which has no SIGPIPE: the caller reports the
// write error.
void EndByClosedPipe();

// The folders for temporary files when -T names none: $TMPDIR when set and
// not empty, else /tmp; on Windows, GetTempPathW's folder.
std::vector<std::string> DefaultTemporaryFolders();

// How a temporary file goes in the end. A run is only ever removed: on
// Windows it is made delete-on-close, so that the system removes it once the
// last handle on it closes, even when the tool is killed. A file that may be
// renamed over another (the -o file) is removed by the tool, through the
// registry; so are runs on POSIX systems, where only SIGKILL leaves them.
enum class Removal {
  kByTool,    // RenameTo may take it away
  kBySystem,  // never renamed; on Windows the system removes it
};

// One temporary file: created with a new name and mode 0600 while the caught
// signals are blocked, registered until it is removed, renamed away or goes.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  // Removes the file when it still exists, closing it first.
  ~TemporaryFile();
  TemporaryFile(TemporaryFile&& other) noexcept;
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates a file named `prefix` and six random letters in `folder`, open
  // for reading and writing. Returns 0, or the reason (an errno value) when
  // no file can be made.
  int Create(const std::string& folder, const std::string& prefix, Removal removal);

  // Create, throwing TemporaryFileError "cannot create temporary file in
  // 'FOLDER': reason" on failure.
  void CreateIn(const std::string& folder, const std::string& prefix, Removal removal);

  bool Exists() const noexcept { return entry_ != nullptr; }
  int Fd() const noexcept { return fd_; }
  const std::string& Path() const noexcept { return path_; }

  // Closes the descriptor; the file stays (and stays registered; on Windows
  // a file the system removes keeps a handle of the registry's open). Returns
  // 0 or the errno value of a failed close.
  int Close() noexcept;
  // Opens the file again for reading from its start, with a position of its
  // own; -1 and errno on failure.
  int OpenForReading() const;

  // Renames the file to `target`, after which it is no longer temporary.
  // Returns 0 or the errno value; on failure the file stays registered. Not
  // for a file of Removal::kBySystem.
  int RenameTo(const std::string& target);

  // Closes and removes the file now.
  void Remove() noexcept;

  // The registry's record of one file or process.
  struct Entry;

 private:
  Entry* entry_ = nullptr;
  std::string path_;
  int fd_ = -1;
};

// A helper process (the compress program) registered while it runs: the
// signal handler ends it before the files are removed, so that it writes
// none again.
class RegisteredProcess {
 public:
  RegisteredProcess() = default;
  ~RegisteredProcess();
  RegisteredProcess(const RegisteredProcess&) = delete;
  RegisteredProcess& operator=(const RegisteredProcess&) = delete;

  // Registers process `id`, which this object then owns.
  void Register(long id);
  // The process has been waited for: it is no longer there to end.
  void Forget() noexcept;

 private:
  void* entry_ = nullptr;
};

// Calls start(), which starts a process, with the caught signals blocked, and
// registers what it returns (a process id, or a negative value for none), so
// that no signal falls between the start and the registration.
template <class Start>
long StartRegistered(RegisteredProcess& process, const Start& start);

// Blocks the caught signals in this thread for the object's lifetime. On
// Windows it holds the registry's lock instead, for which the console control
// handler waits.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  std::uint64_t saved_[16];  // the thread's signal mask before
};

template <class Start>
long StartRegistered(RegisteredProcess& process, const Start& start) {
  const SignalBlock block;
  const long id = start();
  if (id > 0) process.Register(id);
  return id;
}

}  // namespace vesmarin::cli
