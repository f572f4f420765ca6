// The input of a sort in memory that ran out of memory, kept so that it can
// be read again in chunks within a lower budget. A regular file named on the
// command line and read whole (its size unchanged) is read again from its
// path. The bytes of any other input (standard input, a pipe, a device) are
// held in memory only and cannot be read again: they are written to a
// temporary file in the sort's temporary folders, as the runs are, which is
// read in the input's place and under its name; the memory they held is then
// freed. Nothing is dropped: every byte read is read again.
#pragma once

#include <string>
#include <vector>

#include "name_input.h"
#include "system/temporary_files.h"

namespace vesmarin::cli {

struct InputAgain {
  std::vector<std::string> paths;     // read in turn
  std::vector<std::string> shown;     // each one's name in messages
  std::vector<TemporaryFile> copies;  // the copies of inputs that cannot be read again
};

// What to read again for `input` (the whole input, as read), its bytes
// freed. Throws TemporaryFileError where a copy cannot be made or written.
InputAgain KeepForReadingAgain(InputText& input, const std::vector<std::string>& folders);

}  // namespace vesmarin::cli
