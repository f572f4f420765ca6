// vesmarin-sort: sorts file names, one a line, into the natural order (the
// first number in each name counts by its value) or the collation order of
// the user's locale, letter case ignored, as the window program does.
//
// Its exit statuses are in exit_status.h; on an error nothing is written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "exit_status.h"
#include "file_name_quoting.h"
#include "files0_from.h"
#include "memory_plan.h"
#include "name_output.h"
#include "option_table.h"
#include "options.h"
#include "system/system_io.h"
#include "system/temporary_files.h"
#include "tool_stages.h"
#include "vesmarin/exceptions.h"

namespace {

using namespace vesmarin;
using namespace vesmarin::cli;

constexpr const char* kVersion =
    "vesmarin-sort (Vesmarin) " VESMARIN_VERSION "\n" VESMARIN_COPYRIGHT
    ".\n"
    "License MIT.\n";

void Report(const std::string& message) {
  std::fprintf(stderr, "vesmarin-sort: %s\n", message.c_str());
}

// A usage error's message; what getopt itself refuses also points to --help,
// as GNU sort's do.
void ReportUsage(const UsageError& error) {
  Report(error.Message());
  if (dynamic_cast<const OptionError*>(&error) != nullptr) {
    std::fprintf(stderr, "Try 'vesmarin-sort --help' for more information.\n");
  }
}

// Ends the process once the output is written: the system takes back its
// memory at once. Standard output is written unbuffered, so nothing is lost.
[[noreturn]] void Finish() {
  std::fflush(stderr);
  std::_Exit(kExitSuccess);
}

// The output as GNU sort's messages name it.
std::string OutputName(const Options& options) {
  return options.output ? QuotedFileName(*options.output) : "'standard output'";
}

// The whole run on the command line in UTF-8, the program's name first.
ExitStatus Main(std::span<char* const> arguments) {
  system::PrepareStandardStreams();
  Options options;
  try {
    options = ParseOptions(arguments);
  } catch (const UsageError& error) {
    ReportUsage(error);
    return kExitFailure;
  }
  try {
    if (options.help || options.version) {
      WriteAll(system::kStandardOutput, options.help ? HelpText() : kVersion);
      return kExitSuccess;
    }
    ResolveInputs(options);
    const ExitStatus status = RunStages(options, Report);
    if (status == kExitSuccess) Finish();
    return status;
  } catch (const WriteFailure& failure) {
    // Every object of the run is gone: its temporary files are removed. A
    // reader that went away ends the tool by SIGPIPE, as it ends GNU sort;
    // on Windows it is a write error.
    if (failure.Error() == EPIPE) EndByClosedPipe();
    Report("write failed: " + OutputName(options) + ": " + std::strerror(failure.Error()));
    return kExitFailure;
  } catch (const UsageError& error) {
    ReportUsage(error);
    return kExitFailure;
  } catch (const EConvertError& error) {
    Report(error.Message());
    return kExitNumberTooLarge;
  } catch (const Exception& error) {
    Report(error.Message());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    Report(OutOfMemoryMessage());
    return kExitFailure;
  }
}

}  // namespace

#ifdef _WIN32
// Windows passes the command line in UTF-16; file names reach the tool, and
// its messages, in UTF-8.
int wmain(int argc, wchar_t** argv) {
  PrepareTemporaryFiles();
  std::vector<std::string> arguments;
  try {
    arguments =
        system::Utf8Arguments(std::span<wchar_t* const>(argv, static_cast<std::size_t>(argc)));
  } catch (const std::bad_alloc&) {
    Report("out of memory");
    return kExitFailure;
  }
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return Main(std::span<char* const>(pointers.data(), arguments.size()));
}
#else
int main(int argc, char** argv) {
  // A closed pipe shows as EPIPE from write, which ends the tool by SIGPIPE
  // once its temporary files are removed; the signals that end it remove
  // them first too.
  PrepareTemporaryFiles();
  return Main(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
}
#endif
