// --files0-from=F: the names of the input files, each ended by a NUL byte,
// read from the file F ("-": standard input) instead of the command line.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace vesmarin::cli {

// The names that `list` holds, in GNU sort's words on failure, each an
// Exception: "open failed: F: reason", "cannot read file names from 'F'",
// "no input from 'F'", "F:N: invalid zero-length file name" (the N-th name),
// and "when reading file names from stdin, no file name of '-' allowed" for
// a name "-". The last name may lack its NUL.
std::vector<std::string> ReadFileList(const std::string& list);

// Sets options.files from --files0-from when it is given, then checks the
// inputs against --check, which reads one: "extra operand 'B' not allowed
// with -c" (or -C).
void ResolveInputs(Options& options);

}  // namespace vesmarin::cli
