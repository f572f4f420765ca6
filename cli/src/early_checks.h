// What GNU sort checks before it reads any input, so that a run that cannot
// succeed stops before standard input is read to its end.
#pragma once

#include "options.h"

namespace vesmarin::cli {

// Unless --check: throws InputError "cannot read: FILE: reason" for an input
// file this process may not read (standard input aside), then OutputError
// "open failed: FILE: reason" for an -o FILE that could not be written or
// made. Nothing is opened, made or truncated: the output is still written
// only once the sort is done.
void CheckInputsAndOutput(const Options& options);

}  // namespace vesmarin::cli
