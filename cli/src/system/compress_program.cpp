// The compress program's part in a run, the same on every system: the pipe
// between the tool and the program, the program's words, its registration
// while it runs, and the messages when it cannot start or fails.
#include "system/compress_program.h"

#include <cerrno>
#include <cstring>

#include "cli_errors.h"
#include "system/system_io.h"

namespace vesmarin::cli {
namespace {

[[noreturn]] void CannotStart(const std::string& program, int error) {
  throw CompressError("cannot start compress program '" + program + "': " + std::strerror(error));
}

}  // namespace

CompressProcess::~CompressProcess() {
  if (process_ != -1) End();
}

int CompressProcess::Start(const std::string& program, bool decompress, int fd) {
  name_ = decompress ? program + " -d" : program;
  int read = -1;
  int write = -1;
  if (!system::OpenPipe(read, write)) CannotStart(program, errno);
  // The child reads the pipe and writes the file, or the other way round.
  const int childIn = decompress ? fd : read;
  const int childOut = decompress ? write : fd;
  const int ours = decompress ? read : write;
  const int theirs = decompress ? write : read;

  std::vector<std::string> words{program};
  if (decompress) words.emplace_back("-d");
  int error = 0;
  StartRegistered(registered_, [&] { return Spawn(words, childIn, childOut, error); });
  system::Close(theirs);
  if (error != 0) {
    system::Close(ours);
    CannotStart(program, error);
  }
  return ours;
}

void CompressProcess::Finish() {
  if (process_ == -1) return;
  const std::string failure = Wait();
  registered_.Forget();
  if (!failure.empty()) {
    throw CompressError("compress program '" + name_ + "' failed (" + failure + ")");
  }
}

}  // namespace vesmarin::cli
