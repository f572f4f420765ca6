// --compress-program: a program that compresses what it reads on standard
// input to standard output, and with -d decompresses. Runs pass through it
// on their way to and from their temporary files.
#pragma once

#include <string>

#include "temporary_files.h"

namespace vesmarin::cli {

// One run of the program, found through PATH and started without a shell.
class CompressProcess {
 public:
  CompressProcess() = default;
  // Ends a program still running (SIGTERM) and waits for it.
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
  std::string name_;  // for messages: "PROG" or "PROG -d"
  long process_ = -1;
  RegisteredProcess registered_;
};

}  // namespace vesmarin::cli
