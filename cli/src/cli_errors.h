// The errors of the command-line tool that the library does not raise.
#pragma once

#include <cstddef>
#include <string>

#include "vesmarin/exceptions.h"

namespace vesmarin::cli {

// The command line asks for something the tool does not offer.
class UsageError : public Exception {
 public:
  using Exception::Exception;
};

// What getopt itself refuses (an unknown option, a missing argument) and
// file operands beside --files0-from: the message is followed by a line that
// points to --help, as GNU sort's are.
class OptionError : public UsageError {
 public:
  using UsageError::UsageError;
};

// An input that cannot be read: its name and the system's reason.
class InputError : public Exception {
 public:
  using Exception::Exception;
};

// Standard output cannot be written for a reason other than a closed pipe.
class OutputError : public Exception {
 public:
  using Exception::Exception;
};

// No temporary file can be made in a folder: the folder and the reason.
class TemporaryFileError : public Exception {
 public:
  using Exception::Exception;
};

// The compress program cannot start or fails.
class CompressError : public Exception {
 public:
  using Exception::Exception;
};

// The exact order of equal names needs more memory than can be had.
class TieMemoryError : public Exception {
 public:
  using Exception::Exception;
};

// The output cannot be written: the system's reason as an errno value, for
// the message that names the output ("write failed: 'standard output': ...").
class WriteFailure : public Exception {
 public:
  explicit WriteFailure(int error) : Exception("write failed"), error_(error) {}
  int Error() const noexcept { return error_; }

 private:
  int error_;
};

// The conversion error as the tool reports it, after its place in the input
// ("FILE:LINE"): a long run shortened to its first digits and its length,
// since the place leads to the whole run.
inline EConvertError LocatedConvertError(const std::string& place, const EConvertError& error) {
  return EConvertError(place + ": " + error.ShortMessage());
}

}  // namespace vesmarin::cli
