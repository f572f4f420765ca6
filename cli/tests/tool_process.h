// Runs vesmarin-sort as a child process with given arguments, standard input
// and environment, and collects what it writes and how it ends: through
// posix_spawn, or on Windows through CreateProcessW.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vesmarin::cli::testing {

struct ToolRun {
  int exitCode = -1;  // -1 when the tool did not exit normally (a signal, an
                      // exception status on Windows)
  int signal = 0;     // the signal that ended the tool (POSIX), or 0
  std::string out;
  std::string err;
};

// Runs the tool at `program` with `arguments`, feeding `input` on standard
// input and reading at most `keep` bytes of its standard output, after which
// that pipe is closed; `environment` is the child's whole environment
// ("NAME=value"). On Windows arguments and environment are UTF-8, passed in
// UTF-16 (other bytes throw std::invalid_argument), and the child also gets
// this process's SystemRoot, SystemDrive, windir, PATH and WINE* variables
// unless `environment` sets them, without which a Windows program cannot
// start. Each system has its own file for it.
ToolRun RunToolWith(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& input, const std::vector<std::string>& environment,
                    std::size_t keep);

// The tool run to its end, with every byte it writes collected.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& input, const std::vector<std::string>& environment) {
  return RunToolWith(program, arguments, input, environment, std::string::npos);
}

// The tool run with standard output into a pipe of which only the first
// `keep` bytes are read before the pipe is closed; `out` holds those bytes.
inline ToolRun RunToolClosingOutput(const std::string& program,
                                    const std::vector<std::string>& arguments, std::size_t keep,
                                    const std::vector<std::string>& environment) {
  return RunToolWith(program, arguments, "", environment, keep);
}

}  // namespace vesmarin::cli::testing
