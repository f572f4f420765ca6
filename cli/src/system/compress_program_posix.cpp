// The compress program started by posix_spawnp, ended by SIGTERM.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "system/compress_program.h"

extern char** environ;

namespace vesmarin::cli {

long CompressProcess::Spawn(const std::vector<std::string>& words, int in, int out, int& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Carried out in the child alone: the tool's own standard input and output stay as they are.
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  // The child starts with default signal actions and nothing blocked, not
  // with the tool's ignored SIGPIPE.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec unless it is reset here.
  for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  // With SIGTERM blocked, the child would leave End's signal pending, and End would go on waiting.
  posix_spawnattr_setsigmask(&attributes, &none);
  // Without these flags the two sets above have no effect.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  // argv takes pointers to writable text, and these copies must live until the spawn returns.
  std::vector<std::string> copies = words;
  std::vector<char*> argv;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  // The reason comes back as the result, not in errno.
  error = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return -1;
  process_ = child;
  return child;
}

// A status of -1 stands for a failed waitpid. An exit with 2 gives "exit status 2", an end by
// SIGTERM "killed by signal 15".
std::string CompressProcess::Wait() {
  int status = 0;
  while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  // Once waited for, the id may be reused by the system; -1 keeps the destructor from signalling
  // it.
  process_ = -1;
  if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (status != -1 && WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return "exit status " + std::to_string(status == -1 ? -1 : WEXITSTATUS(status));
}

// The wait after the signal reaps the child, so that no zombie is left.
void CompressProcess::End() noexcept {
  ::kill(static_cast<pid_t>(process_), SIGTERM);
  int status = 0;
  while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
  }
  process_ = -1;
}

}  // namespace vesmarin::cli
