// --compress-program: a program that compresses what it reads on standard
// input to standard output, and with -d decompresses. Runs pass through it
// on their way to and from their temporary files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/temporary_files.h"

namespace vesmarin::cli {

// One run of the program, found through PATH and started without a shell:
// what it does is written once (compress_program.cpp), how a process starts,
// ends and is waited for once for each system.
class CompressProcess {
 public:
  CompressProcess() = default;
  // Ends a program still running (SIGTERM; TerminateProcess on Windows) and
  // waits for it.
  ~CompressProcess();
  CompressProcess(const CompressProcess&) = delete;
  CompressProcess& operator=(const CompressProcess&) = delete;

  // Starts `program` compressing into the file `fd` (or with `decompress`,
  // as "program -d", reading from it), and returns this process's end of the
  // pipe to it: for writing the bytes to compress, or reading the bytes
  // decompressed. Throws CompressError "cannot start compress program
  // 'PROG': reason".
  int Start(const std::string& program, bool decompress, int fd);

  // Waits for the program to end, once its pipe is closed. Throws
  // CompressError "compress program 'PROG' failed (exit status N)" (or
  // "'PROG -d'", or "killed by signal N") unless it exited with 0.
  void Finish();

 private:
  // Starts words[0], found through PATH, with the arguments that follow,
  // standard input `in`, standard output `out` and the tool's standard
  // error, and no other descriptor or handle of the tool's; sets process_.
  // Returns the process id, or -1 with `error` the errno value of the reason.
  long Spawn(const std::vector<std::string>& words, int in, int out, int& error);
  // Waits for process_ and forgets it: how it ended ("exit status N",
  // "killed by signal N") when that is not an exit with 0, else empty.
  std::string Wait();
  // Ends process_ at once and waits for it.
  void End() noexcept;

  std::string name_;            // for messages: "PROG" or "PROG -d"
  std::intptr_t process_ = -1;  // the process id, or on Windows its handle
  RegisteredProcess registered_;
};

}  // namespace vesmarin::cli
