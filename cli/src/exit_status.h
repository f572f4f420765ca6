// The exit statuses of vesmarin-sort, as --help and the man page list them.
#pragma once

#include <cstdlib>

namespace vesmarin::cli {

enum ExitStatus : int {
  // Done; also for --check when the input is in order. A reader of the
  // output that went away early ends the tool by SIGPIPE instead (on
  // Windows, kExitFailure).
  kExitSuccess = EXIT_SUCCESS,
  // --check: a name out of order.
  kExitOutOfOrder = 1,
  // The natural order: a first number above 2147483647.
  kExitNumberTooLarge = 1,
  // A usage error, an input that cannot be read, a NUL byte without -z, an
  // output that cannot be written, too little memory.
  kExitFailure = 2,
};

}  // namespace vesmarin::cli
