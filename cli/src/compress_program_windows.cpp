// The Windows build sorts beyond memory without a compress program.
#include "cli_errors.h"
#include "compress_program.h"

namespace vesmarin::cli {

CompressProcess::~CompressProcess() = default;

int CompressProcess::Start(const std::string& program, bool, int) {
  throw CompressError("cannot start compress program '" + program + "': not available on Windows");
}

void CompressProcess::Finish() {}

}  // namespace vesmarin::cli
