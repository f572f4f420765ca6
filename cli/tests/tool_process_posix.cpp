/*
 * Runs a child process on three pipes and gathers its output and its end status. RunToolWith makes
 * the pipes, Spawn starts the child on one end of each, and the parent then closes its copies of
 * those ends. Exchange moves the bytes in a single poll loop, and Wait reaps the child last. A
 * descriptor of -1 marks a closed stream, and the loop runs until all three are.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>

namespace vesmarin::cli::testing {
namespace {

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    // O_CLOEXEC keeps the original pipe ends out of the child; otherwise it would hold the write
    // end of its own standard input and never see that input end.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read = ends[0];
    write = ends[1];
  }
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The pointers lead into `strings`, which must outlive them unchanged; the final null ends the
// array as posix_spawn expects.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the tool with its three standard streams on the given pipe ends.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, int in, int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = environment;
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);
  // The tool starts with SIGPIPE's default action, as a shell starts it,
  // not with the SIG_IGN of this process.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, and takes `program` as a path without searching
  // PATH.
  const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argvPointers.data(),
                                 envpPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) throw std::runtime_error("cannot start " + program);
  return pid;
}

// How the process ended: its exit code and the signal that ended it.
void Wait(pid_t pid, ToolRun& run) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Feeds `input` to `in` and collects `out` and `err` until both close;
// `keep` bytes of `out` at most, after which `out` is closed.
void Exchange(int& in, std::string_view input, int& out, int& err, ToolRun& run, std::size_t keep) {
  ::signal(SIGPIPE, SIG_IGN);
  // The loop closes `in` only after a write, so with nothing to write it is closed here to give
  // the tool its end of input.
  if (input.empty()) CloseFd(in);
  char buffer[65536];
  while (in >= 0 || out >= 0 || err >= 0) {
    std::vector<pollfd> fds;
    if (in >= 0) fds.push_back({in, POLLOUT, 0});
    if (out >= 0) fds.push_back({out, POLLIN, 0});
    if (err >= 0) fds.push_back({err, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (const pollfd& p : fds) {
      // Hang-ups and errors pass this test too, and the write or read below then finds out what
      // happened.
      if (p.revents == 0) continue;
      if (p.fd == in) {
        const ssize_t n = ::write(in, input.data(), input.size());
        if (n < 0 && errno != EINTR && errno != EAGAIN) {
          CloseFd(in);  // the tool stopped reading
        } else if (n > 0) {
          input.remove_prefix(static_cast<std::size_t>(n));
          if (input.empty()) CloseFd(in);
        }
        continue;
      }
      std::string& into = p.fd == out ? run.out : run.err;
      int& fd = p.fd == out ? out : err;
      std::size_t room = sizeof buffer;
      // With `keep` 10 and 4 bytes held, room is 6. The subtraction cannot wrap, since `out` is
      // closed once `keep` bytes are held.
      if (p.fd == out && keep - run.out.size() < room) room = keep - run.out.size();
      const ssize_t n = ::read(fd, buffer, room);
      if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR) || (p.fd == out && run.out.size() >= keep)) {
        CloseFd(fd);
      }
    }
  }
}

}  // namespace

ToolRun RunToolWith(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& input, const std::vector<std::string>& environment,
                    std::size_t keep) {
  Pipe in, out, err;
  const pid_t pid = Spawn(program, arguments, environment, in.read, out.write, err.write);
  // While the parent held these ends, reads of `out` and `err` would never reach their end, and
  // writes to `in` would not fail once the tool had gone.
  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  ToolRun run;
  // Output is drained before waiting, because a tool blocked on a full pipe would never exit.
  Exchange(in.write, input, out.read, err.read, run, keep);
  Wait(pid, run);
  return run;
}

}  // namespace vesmarin::cli::testing
