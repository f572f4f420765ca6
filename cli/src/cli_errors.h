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

// The reader of standard output has gone away (a closed pipe): the tool ends
// quietly.
class OutputClosed : public Exception {
 public:
  using Exception::Exception;
};

// The conversion error as the tool reports it, after its place in the input
// ("FILE:LINE"): a long run shortened to its first digits and its length,
// since the place leads to the whole run.
inline EConvertError LocatedConvertError(const std::string& place, const EConvertError& error) {
  return EConvertError(place + ": " + error.ShortMessage());
}

}  // namespace vesmarin::cli
