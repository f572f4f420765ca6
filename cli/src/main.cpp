// vesmarin-sort: sorts a name list text into the custom order (the first
// number in each name counts by its value) or the default order (the user's
// collation, letter case ignored), as the window program does.
//
// Exit codes: 0 done (also when the reader of the output goes away early);
// 1 a number in a name does not fit a signed 32-bit integer; 2 a usage error,
// an input that cannot be read, or any other failure. On an error nothing is
// written to standard output.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "cli_errors.h"
#include "cores.h"
#include "name_input.h"
#include "name_output.h"
#include "options.h"
#include "text_buffer.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_sort.h"

namespace {

using namespace vesmarin;
using namespace vesmarin::cli;

constexpr const char* kHelp =
    "Sorts file names, one a line, from the FILEs one after another (standard\n"
    "input when none is named, or for -) and writes them one a line.\n"
    "\n"
    "  --order custom   the first number in each name counts by its value and\n"
    "                   ASCII letters ignore case (the default)\n"
    "  --order default  the collation of the user's locale, letter case ignored\n"
    "  --locale NAME    the ICU locale of the default order (en_US, de, sv...)\n"
    "  -s, --stable     names that compare equal keep their input order\n"
    "  --crlf           end every line with CR LF instead of LF\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "\n"
    "CR LF, a lone CR and a lone LF end a line on input; NUL ends the input.\n"
    "Exit status: 0 done, 1 a number too large, 2 usage or input errors.\n";

void Report(const std::string& message) {
  std::fprintf(stderr, "vesmarin-sort: %s\n", message.c_str());
}

int Run(const Options& options) {
  if (options.help || options.version) {
    WriteAll(STDOUT_FILENO, options.help ? std::string(kUsage) + "\n" + kHelp
                                         : std::string("vesmarin-sort " VESMARIN_VERSION "\n"));
    return 0;
  }
  const unsigned cores = AvailableCores();
  TextBuffer text;
  ReadInputs(options.files, text);
  const std::vector<std::string_view> names = SplitNames(text.View(), cores);
  const NameSortSettings settings{cores, options.stable};
  std::vector<std::uint32_t> order;
  if (options.order == Order::kCustom) {
    order = CustomSortOrder(names, settings);
  } else {
    // The collation is opened only for the order that needs it.
    const std::unique_ptr<Collation> collation =
        MakeCollation(options.locale ? *options.locale : UserCollationLocale(), false);
    order = DefaultSortOrder(names, *collation, settings);
  }
  WriteNames(names, order, options.crlf ? LineEnd::kCrLf : LineEnd::kLf, STDOUT_FILENO, cores);
  // Done: the process ends here and the system takes back its memory at
  // once. Standard output is written unbuffered, so nothing is lost.
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe shows as EPIPE from write, which ends the tool quietly.
  std::signal(SIGPIPE, SIG_IGN);
  Options options;
  try {
    options =
        ParseOptions(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  } catch (const UsageError& error) {
    Report(error.Message());
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  try {
    return Run(options);
  } catch (const OutputClosed&) {
    return 0;
  } catch (const EConvertError& error) {
    Report(error.Message());
    return 1;
  } catch (const Exception& error) {
    Report(error.Message());
    return 2;
  } catch (const std::bad_alloc&) {
    Report("out of memory");
    return 2;
  }
}
