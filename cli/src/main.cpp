// vesmarin-sort: sorts file names, one a line, into the natural order (the
// first number in each name counts by its value) or the collation order of
// the user's locale, letter case ignored, as the window program does.
//
// Its exit statuses are in exit_status.h; on an error nothing is written.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli_errors.h"
#include "cores.h"
#include "exit_status.h"
#include "key_output.h"
#include "key_spec.h"
#include "name_input.h"
#include "name_output.h"
#include "option_table.h"
#include "options.h"
#include "output_file.h"
#include "system_io.h"
#include "temporary_files.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/keyed_sort.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/reverse_order.h"

namespace {

using namespace vesmarin;
using namespace vesmarin::cli;

constexpr const char* kVersion = "vesmarin-sort (Vesmarin) " VESMARIN_VERSION
                                 "\n"
                                 "Copyright (C) 2026 the Vesmarin authors.\n"
                                 "License MIT.\n";

void Report(const std::string& message) {
  std::fprintf(stderr, "vesmarin-sort: %s\n", message.c_str());
}

using NameCompare = std::function<int(std::string_view, std::string_view)>;
// Whether comparing two names raises its conversion error for the first.
using FirstRaises = std::function<bool(std::string_view, std::string_view)>;

// Whether comparing `name` raises the conversion error: the natural order
// checks both names of a comparison, so the name whose error it is shows so.
bool RaisesConvertError(std::string_view name) {
  try {
    CompareNames(name, name);
  } catch (const EConvertError&) {
    return true;
  }
  return false;
}

// The conversion error of `name`, with its place in the input.
[[noreturn]] void ThrowLocated(const InputText& input, std::string_view name, Separator separator,
                               const EConvertError& error) {
  throw EConvertError(PlaceOf(input, name, separator) + ": " + error.Message());
}

// --check: success when every name compares at or above the one before it
// (above it with -u; the other way round with -r), else out of order.
ExitStatus CheckOrder(const Options& options, const InputText& input,
                      std::span<const std::string_view> names, Separator separator,
                      const NameCompare& compare, const FirstRaises& firstRaises) {
  for (std::size_t k = 1; k < names.size(); ++k) {
    int order = 0;
    try {
      order = compare(names[k - 1], names[k]);
    } catch (const EConvertError& error) {
      ThrowLocated(input, firstRaises(names[k - 1], names[k]) ? names[k - 1] : names[k], separator,
                   error);
    }
    if (options.reverse) order = -order;
    if (order > 0 || (options.unique && order == 0)) {
      if (options.check == Check::kDiagnose) {
        Report(PlaceOf(input, names[k], separator) + ": disorder: " + std::string(names[k]));
      }
      return kExitOutOfOrder;
    }
  }
  return kExitSuccess;
}

// One name of each group that compares equal, where the group stands: the
// first of them in the input, whatever order the ties took.
void KeepFirstOfEach(std::span<const std::string_view> names, std::vector<std::uint32_t>& order,
                     const NameCompare& compare) {
  std::size_t kept = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || compare(names[order[kept - 1]], names[order[k]]) != 0) {
      order[kept++] = order[k];
    } else {
      order[kept - 1] = std::min(order[kept - 1], order[k]);
    }
  }
  order.resize(kept);
}

ExitStatus Run(const Options& options) {
  if (options.help) {
    WriteAll(system::kStandardOutput, HelpText());
    return kExitSuccess;
  }
  if (options.version) {
    WriteAll(system::kStandardOutput, kVersion);
    return kExitSuccess;
  }
  const unsigned cores = AvailableCores();
  const Separator separator = options.zeroTerminated ? Separator::kNul : Separator::kLineEnd;
  if (options.locale && !HasCollation(*options.locale)) {
    throw UsageError("no collation for locale '" + *options.locale + "'");
  }
  // The collation is opened only for the order that needs it; names are read
  // in the code set of the user's character type.
  std::unique_ptr<Collation> collation;
  if (options.order == Order::kCollation) {
    collation = MakeCollation(options.locale ? *options.locale : UserCollationLocale(), false,
                              UserCodeSet());
  }
  const NumberLimit numbers = options.anyLength ? NumberLimit::kAnyLength : NumberLimit::kInt32;
  NameCompare compare;
  if (collation) {
    compare = [&collation](std::string_view a, std::string_view b) {
      return collation->Compare(a, b);
    };
  } else {
    compare = [numbers](std::string_view a, std::string_view b) {
      return CompareNames(a, b, numbers);
    };
  }

  NameCompare checkCompare = compare;
  FirstRaises firstRaises = [](std::string_view first, std::string_view) {
    return RaisesConvertError(first);
  };
  // With keys, `compare` tells lines of equal keys apart; --check and the
  // sort also compare whole lines where the keys are equal, unless -s or -u.
  std::optional<KeyedOrder> keyed;
  const bool lastResort = !options.stable && !options.unique;
  if (!options.keys.empty()) {
    keyed.emplace(KeysToSortBy(options.keys, options.reverse), FieldSplit{options.separator},
                  collation.get(), numbers);
    compare = [&keyed](std::string_view a, std::string_view b) { return keyed->CompareKeys(a, b); };
    checkCompare = compare;
    if (lastResort) {
      checkCompare = [&keyed](std::string_view a, std::string_view b) {
        return keyed->CompareLines(a, b);
      };
    }
    firstRaises = [&keyed](std::string_view a, std::string_view b) {
      return keyed->FirstRaises(a, b);
    };
  }

  InputText input;
  ReadInputs(options.files, separator, input, cores);
  const NameViews views = SplitNames(input, separator, cores);
  const std::span<const std::string_view> names = views.View();
  if (options.check != Check::kNone) {
    return CheckOrder(options, input, names, separator, checkCompare, firstRaises);
  }

  const LineEnd lineEnd = options.zeroTerminated ? LineEnd::kNul
                          : options.crlf         ? LineEnd::kCrLf
                                                 : LineEnd::kLf;
  if (options.printKey) {
    std::string lines;
    try {
      lines = KeyLines(names, collation.get(), numbers, lineEnd);
    } catch (const EKeyConvertError& error) {
      ThrowLocated(input, names[error.Position()], separator, error);
    }
    std::optional<OutputFile> file;
    if (options.output) file.emplace(*options.output);
    WriteAll(file ? file->Fd() : system::kStandardOutput, lines);
    if (file) file->Commit();
    return kExitSuccess;
  }

  const NameSortSettings settings{cores, options.stable, numbers};
  std::vector<std::uint32_t> order;
  if (keyed) {
    try {
      order = keyed->SortOrder(names, {cores, !lastResort, numbers});
    } catch (const ENameConvertError& error) {
      ThrowLocated(input, names[error.Position()], separator, error);
    }
  } else if (collation) {
    order = DefaultSortOrder(names, *collation, settings);
  } else {
    try {
      order = CustomSortOrder(names, settings);
    } catch (const ENameConvertError& error) {
      ThrowLocated(input, names[error.Position()], separator, error);
    }
  }
  if (options.reverse) {
    if (options.stable) {
      order = ReverseGroups(names, order, compare);
    } else {
      std::reverse(order.begin(), order.end());
    }
  }
  if (options.unique) KeepFirstOfEach(names, order, compare);

  // The output file is opened only now, after the sort, so that it may be
  // one of the inputs.
  std::optional<OutputFile> file;
  if (options.output) file.emplace(*options.output);
  WriteNames(names, order, lineEnd, file ? file->Fd() : system::kStandardOutput, cores);
  if (file) file->Commit();
  // Done: the process ends here and the system takes back its memory at
  // once. Standard output is written unbuffered, so nothing is lost.
  std::fflush(stderr);
  std::_Exit(kExitSuccess);
}

// The whole run on the command line in UTF-8, the program's name first.
ExitStatus Main(std::span<char* const> arguments) {
  system::PrepareStandardStreams();
  Options options;
  try {
    options = ParseOptions(arguments);
  } catch (const UsageError& error) {
    Report(error.Message());
    std::fprintf(stderr, "Try 'vesmarin-sort --help' for more information.\n");
    return kExitFailure;
  }
  try {
    return Run(options);
  } catch (const OutputClosed&) {
    return kExitSuccess;
  } catch (const UsageError& error) {
    Report(error.Message());
    std::fprintf(stderr, "Try 'vesmarin-sort --help' for more information.\n");
    return kExitFailure;
  } catch (const EConvertError& error) {
    Report(error.Message());
    return kExitNumberTooLarge;
  } catch (const Exception& error) {
    Report(error.Message());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    Report("out of memory");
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
  // A closed pipe shows as EPIPE from write, which ends the tool quietly; the
  // signals that end it remove its temporary files first.
  PrepareTemporaryFiles();
  return Main(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
}
#endif
