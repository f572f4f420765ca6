// The tool's run from its options to its output, the same in the program
// and in the fuzz targets that run it in-process: the input read whole or in
// chunks that fit the budget, checked, keyed or sorted in memory, or through
// runs in temporary files when the first chunk is not the whole input.
#pragma once

#include <functional>
#include <string>

#include "exit_status.h"
#include "options.h"

namespace vesmarin::cli {

// Where the run's warnings (--debug) go, one line each.
using Reporter = std::function<void(const std::string&)>;

// Runs a sort, check or --print-key as `options` ask (not --help or
// --version). Returns the exit status; throws what the program reports
// (UsageError, InputError, OutputError, WriteFailure, EConvertError, ...).
ExitStatus RunStages(const Options& options, const Reporter& report);

}  // namespace vesmarin::cli
