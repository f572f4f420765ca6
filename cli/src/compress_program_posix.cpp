/*
 * Runs the compress program as a child joined to this process by one pipe, the child's other
 * standard stream being the caller's file. Start spawns it and hands back this process's pipe end;
 * the caller closes that end and then calls Finish, which reaps the child and turns anything but
 * exit status 0 into a CompressError. process_ is above 0 only until Finish has waited, so the
 * destructor then has nothing to end.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cli_errors.h"
#include "compress_program.h"

extern char** environ;

namespace vesmarin::cli {

CompressProcess::~CompressProcess() {
  if (process_ <= 0) return;
  ::kill(static_cast<pid_t>(process_), SIGTERM);
  int status = 0;
  while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
  }
}

int CompressProcess::Start(const std::string& program, bool decompress, int fd) {
  name_ = decompress ? program + " -d" : program;
  int ends[2];
  // O_CLOEXEC leaves the child only the copies that dup2 makes on 0 and 1. A compressing child
  // that also inherited the write end of its own input would never see end of file.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw CompressError("cannot start compress program '" + program + "': " + std::strerror(errno));
  }
  // The child reads the pipe and writes the file, or the other way round.
  const int childIn = decompress ? fd : ends[0];
  const int childOut = decompress ? ends[1] : fd;
  const int ours = decompress ? ends[0] : ends[1];
  const int theirs = decompress ? ends[1] : ends[0];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childIn, 0);
  posix_spawn_file_actions_adddup2(&actions, childOut, 1);
  // The child starts with default signal actions and nothing blocked, not
  // with the tool's ignored SIGPIPE.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> words{program};
  if (decompress) words.emplace_back("-d");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // posix_spawnp returns its error number, which is kept here so that the actions, attributes and
  // pipe ends are released before the throw.
  int error = 0;
  StartRegistered(registered_, [&]() -> long {
    pid_t child = -1;
    error = ::posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    if (error != 0) return -1;
    process_ = child;
    return child;
  });
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(theirs);
  if (error != 0) {
    ::close(ours);
    throw CompressError("cannot start compress program '" + program + "': " + std::strerror(error));
  }
  return ours;
}

void CompressProcess::Finish() {
  if (process_ <= 0) return;
  int status = 0;
  while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0) {
    if (errno != EINTR) {
      // A failed wait leaves no status to decode; -1 marks that and is reported as exit status -1.
      status = -1;
      break;
    }
  }
  // Cleared before the throws below, so that the destructor cannot signal a process id already
  // reaped, which the system may have given to another process.
  process_ = -1;
  registered_.Forget();
  if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  if (status != -1 && WIFSIGNALED(status)) {
    throw CompressError("compress program '" + name_ + "' failed (killed by signal " +
                        std::to_string(WTERMSIG(status)) + ")");
  }
  throw CompressError("compress program '" + name_ + "' failed (exit status " +
                      std::to_string(status == -1 ? -1 : WEXITSTATUS(status)) + ")");
}

}  // namespace vesmarin::cli
