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
#include "exit_status.h"
#include "external_sort.h"
#include "group_order.h"
#include "key_definition.h"
#include "key_output.h"
#include "keyed_runs.h"
#include "memory_budget.h"
#include "name_chunks.h"
#include "name_input.h"
#include "name_output.h"
#include "option_table.h"
#include "options.h"
#include "order_check.h"
#include "system/output_file.h"
#include "system/system_io.h"
#include "system/temporary_files.h"
#include "vesmarin/collation.h"
#include "vesmarin/cores.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/keyed_sort.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/sort_key.h"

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

// The conversion error of `name`, with its place in the input.
[[noreturn]] void ThrowLocated(const InputText& input, std::string_view name, Separator separator,
                               const EConvertError& error) {
  throw LocatedConvertError(PlaceOf(input, name, separator), error);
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
  // Lines sorted by keys cost more memory than names: their keys' codes.
  // Without -S, the budget is no larger than either order needs.
  auto costOf = [&options](bool collated) {
    return options.keys.empty() ? NameSortCost(collated)
                                : KeyedSortCost(options.keys.size(), collated);
  };
  const SortCost cost = costOf(options.order == Order::kCollation);
  const std::uint64_t budget =
      options.bufferSize ? *options.bufferSize : DefaultBufferSize(options.files, costOf(true));
  const unsigned available = AvailableCores();
  const unsigned cores =
      ThreadsWithin(std::min(available, options.parallel.value_or(available)), budget);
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
    return !NaturalNumberFits(first);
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

  const LineEnd lineEnd = options.zeroTerminated ? LineEnd::kNul
                          : options.crlf         ? LineEnd::kCrLf
                                                 : LineEnd::kLf;
  // -m takes inputs that are in order already: equal names in file order,
  // then line order, which is the stable sort of them all.
  const bool stable = options.stable || options.merge;

  // The input is read whole when it fits the budget, else in chunks that do:
  // when the first chunk is not the whole input, the sort goes through runs.
  // --print-key works on the input whole, and so does -m -r with keys, whose
  // groups of equal keys are turned round with the lines inside them left as
  // they were, which no one order of the runs' records gives.
  NameChunk chunk;
  InputText& input = chunk.input;
  const std::optional<std::uint64_t> regular = RegularInputBytes(options.files);
  const bool whole =
      options.printKey || (!options.keys.empty() && options.merge && options.reverse);
  if (whole ||
      (!options.bufferSize && regular && InMemoryNeed(*regular, *regular / 8, cost) <= budget)) {
    ReadInputs(options.files, separator, input, cores);
    chunk.names.emplace(SplitNames(input, separator, cores));
  } else {
    ChunkReader reader(options.files, separator, cost);
    if (!reader.Next(chunk, budget, collation != nullptr, cores)) {
      chunk.names.emplace(SplitNames(input, separator, cores));
    }
    if (!reader.Done()) {
      if (options.check != Check::kNone) {
        OrderCheck check(checkCompare, firstRaises, separator, options.check == Check::kDiagnose,
                         options.unique, options.reverse);
        bool ordered = check.Continue(input, chunk.names->View());
        while (ordered && reader.Next(chunk, budget, collation != nullptr, cores)) {
          ordered = check.Continue(input, chunk.names->View());
        }
        return ordered ? kExitSuccess : kExitOutOfOrder;
      }
      ExternalPlan plan;
      plan.collation = collation.get();
      plan.numbers = numbers;
      plan.reverse = options.reverse;
      plan.stable = stable;
      plan.unique = options.unique;
      plan.separator = separator;
      plan.lineEnd = lineEnd;
      plan.output = options.output;
      plan.threads = cores;
      plan.budget = budget;
      plan.folders =
          options.temporaryFolders.empty() ? DefaultTemporaryFolders() : options.temporaryFolders;
      plan.batch = options.batchSize;
      plan.compress = options.compressProgram.value_or("");
      // With keys, the runs' records carry the lines' keys; the lines tie
      // where the keys are equal with -s or -u, and the first of each group
      // in the input is the one -u keeps, as the stable merge gives it.
      KeyedRuns keyedRuns;
      if (keyed) {
        keyedRuns = {&*keyed, collation.get(), options.keys.size(), lastResort, options.reverse};
        plan.keyed = &keyedRuns;
        plan.numbers = NumberLimit::kAnyLength;
        plan.stable = !lastResort;
      }
      SortInRuns(plan, reader, chunk);
      std::fflush(stderr);
      std::_Exit(kExitSuccess);
    }
  }
  const std::span<const std::string_view> names = chunk.names->View();
  if (options.check != Check::kNone) {
    OrderCheck check(checkCompare, firstRaises, separator, options.check == Check::kDiagnose,
                     options.unique, options.reverse);
    return check.Continue(input, names) ? kExitSuccess : kExitOutOfOrder;
  }

  if (options.printKey) {
    std::string lines;
    try {
      lines = KeyLines(names, collation.get(), numbers, lineEnd);
    } catch (const ENameConvertError& error) {
      ThrowLocated(input, names[error.Position()], separator, error);
    }
    std::optional<OutputFile> file;
    if (options.output) file.emplace(*options.output);
    WriteAll(file ? file->Fd() : system::kStandardOutput, lines);
    if (file) file->Commit();
    return kExitSuccess;
  }

  const NameSortSettings settings{cores, stable, numbers};
  std::vector<std::uint32_t> order;
  if (keyed) {
    try {
      order = keyed->SortOrder(names, {cores, !lastResort, numbers});
    } catch (const ENameConvertError& error) {
      ThrowLocated(input, names[error.Position()], separator, error);
    }
  } else if (collation) {
    order = CollationSortOrder(names, *collation, settings);
  } else {
    try {
      order = NaturalSortOrder(names, settings);
    } catch (const ENameConvertError& error) {
      ThrowLocated(input, names[error.Position()], separator, error);
    }
  }
  if (options.reverse) {
    if (stable) {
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
