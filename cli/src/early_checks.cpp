/*
 * Asks for access to each input file in the order given and then to the -o file, throwing at the
 * first refusal, so an unreadable input is reported ahead of an unwritable output.
 */
#include "early_checks.h"

#include <cstring>

#include "cli_errors.h"
#include "file_name_quoting.h"
#include "system/system_io.h"

namespace vesmarin::cli {

void CheckInputsAndOutput(const Options& options) {
  if (options.check != Check::kNone) return;
  for (const std::string& file : options.files) {
    if (file == "-") continue;
    // The result is 0 or an error number for strerror.
    if (const int error = system::ReadAccess(file); error != 0) {
      throw InputError("cannot read: " + QuotedFileName(file) + ": " + std::strerror(error));
    }
  }
  if (!options.output) return;
  if (const int error = system::WriteAccess(*options.output); error != 0) {
    throw OutputError("open failed: " + QuotedFileName(*options.output) + ": " +
                      std::strerror(error));
  }
}

}  // namespace vesmarin::cli
