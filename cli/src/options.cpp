#include "options.h"

#include <getopt.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli_errors.h"
#include "global_key_options.h"
#include "option_table.h"
#include "vesmarin/quoted_value.h"

namespace vesmarin::cli {

namespace {

// The first getopt_long value of the options without a letter: above every
// character.
constexpr int kFirstLongOnly = 256;

// getopt_long's view of the option table: the long options, ended by a
// zeroed entry, and the letters. An option's value is its letter, or
// kFirstLongOnly + its row for a long-only option.
struct GetoptTable {
  std::vector<option> longOptions;
  std::string shortOptions;

  GetoptTable() {
    // A leading ':' makes getopt_long tell a missing argument (':') from an
    // unknown option ('?'); with opterr at 0 it prints nothing itself.
    shortOptions = ":";
    const std::span<const OptionSpec> table = OptionTable();
    for (std::size_t row = 0; row < table.size(); ++row) {
      const OptionSpec& spec = table[row];
      const int value = spec.letter != 0 ? spec.letter : kFirstLongOnly + static_cast<int>(row);
      if (spec.letter != 0) {
        shortOptions += spec.letter;
        if (spec.argument == Argument::kRequired) shortOptions += ':';
      }
      if (!spec.name.empty()) {
        const int hasArg = spec.argument == Argument::kRequired   ? required_argument
                           : spec.argument == Argument::kOptional ? optional_argument
                                                                  : no_argument;
        longOptions.push_back({spec.name.data(), hasArg, nullptr, value});
      }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});
  }

  // The row of the option that getopt_long returned `value` for; none for
  // what it refused.
  static const OptionSpec* Row(int value) {
    const std::span<const OptionSpec> table = OptionTable();
    if (value >= kFirstLongOnly && static_cast<std::size_t>(value - kFirstLongOnly) < table.size())
      return &table[static_cast<std::size_t>(value - kFirstLongOnly)];
    for (const OptionSpec& spec : table) {
      if (spec.letter != 0 && spec.letter == value) return &spec;
    }
    return nullptr;
  }
};

// The long option whose name `given` ("--name" or "--name=value") spells out
// or abbreviates; all of them when it is ambiguous.
std::vector<const option*> LongMatches(const std::vector<option>& longOptions,
                                       const std::string& name) {
  std::vector<const option*> matches;
  for (const option& candidate : longOptions) {
    if (candidate.name == nullptr) break;
    const std::string full = std::string("--") + candidate.name;
    if (full == name) return {&candidate};
    if (full.starts_with(name)) matches.push_back(&candidate);
  }
  return matches;
}

// GNU sort's long options: an abbreviation that names one of them and also
// one of Vesmarin's own (--p: --parallel, --print-key) is GNU's option, as
// scripts written for GNU sort mean it.
constexpr std::string_view kGnuLongOptions[] = {"batch-size",
                                                "buffer-size",
                                                "check",
                                                "compress-program",
                                                "debug",
                                                "dictionary-order",
                                                "field-separator",
                                                "files0-from",
                                                "general-numeric-sort",
                                                "help",
                                                "human-numeric-sort",
                                                "ignore-case",
                                                "ignore-leading-blanks",
                                                "ignore-nonprinting",
                                                "key",
                                                "merge",
                                                "month-sort",
                                                "numeric-sort",
                                                "output",
                                                "parallel",
                                                "random-sort",
                                                "random-source",
                                                "reverse",
                                                "sort",
                                                "stable",
                                                "temporary-directory",
                                                "unique",
                                                "version",
                                                "version-sort",
                                                "zero-terminated"};

// The GNU option that the long option getopt_long found ambiguous, at
// arguments[optind - 1], stands for when it is ambiguous only through
// Vesmarin's own options; none otherwise.
const option* GnuMeaning(std::span<char* const> arguments, const std::vector<option>& longOptions) {
  if (optopt != 0 || optind <= 0 || static_cast<std::size_t>(optind) > arguments.size()) {
    return nullptr;
  }
  const std::string given = arguments[static_cast<std::size_t>(optind - 1)];
  if (!given.starts_with("--")) return nullptr;
  const option* gnu = nullptr;
  std::size_t count = 0;
  for (const option* match : LongMatches(longOptions, given.substr(0, given.find('=')))) {
    for (const std::string_view name : kGnuLongOptions) {
      if (name == match->name) {
        gnu = match;
        ++count;
      }
    }
  }
  return count == 1 ? gnu : nullptr;
}

// Applies the option `chosen` that arguments[optind - 1] abbreviates, taking
// its value after '=' or, when it needs one, from the next argument.
void ApplyChosen(const option& chosen, std::span<char* const> arguments, Options& options) {
  const std::string given = arguments[static_cast<std::size_t>(optind - 1)];
  const std::size_t equals = given.find('=');
  const std::string full = std::string("--") + chosen.name;
  std::string value;
  const char* argument = nullptr;
  if (equals != std::string::npos) {
    if (chosen.has_arg == no_argument) {
      throw OptionError("option '" + full + "' doesn't allow an argument");
    }
    value = given.substr(equals + 1);
    argument = value.c_str();
  } else if (chosen.has_arg == required_argument) {
    if (static_cast<std::size_t>(optind) >= arguments.size()) {
      throw OptionError("option '" + full + "' requires an argument");
    }
    argument = arguments[static_cast<std::size_t>(optind++)];
  }
  GetoptTable::Row(chosen.val)->apply(options, argument);
}

// The message for what getopt_long refused. A long option's problem lies in
// the element before optind; a short one's, in optopt.
[[noreturn]] void Refuse(int result, std::span<char* const> arguments,
                         const std::vector<option>& longOptions) {
  const int problem = optopt;
  const std::string given = optind > 0 && static_cast<std::size_t>(optind) <= arguments.size()
                                ? arguments[static_cast<std::size_t>(optind - 1)]
                                : "";
  const std::string name = given.substr(0, given.find('='));
  const std::vector<const option*> matches =
      given.starts_with("--") ? LongMatches(longOptions, name) : std::vector<const option*>{};
  const bool isLong = given.starts_with("--") &&
                      (problem == 0 || (matches.size() == 1 && matches.front()->val == problem));
  if (!isLong) {
    const char letter = static_cast<char>(problem);
    if (result == ':') {
      throw OptionError(std::string("option requires an argument -- '") + letter + "'");
    }
    throw OptionError(std::string("invalid option -- '") + letter + "'");
  }
  if (matches.size() > 1) {
    std::string message = "option '" + name + "' is ambiguous; possibilities:";
    for (const option* match : matches) message += std::string(" '--") + match->name + "'";
    throw OptionError(message);
  }
  if (matches.empty()) throw OptionError("unrecognized option '" + given + "'");
  // One option refused: a value given to an option that takes none, or none
  // given to one that needs it. The return value alone does not tell which,
  // as getopt_long implementations differ there.
  const std::string full = std::string("--") + matches.front()->name;
  if (matches.front()->has_arg == no_argument && given.find('=') != std::string::npos) {
    throw OptionError("option '" + full + "' doesn't allow an argument");
  }
  throw OptionError("option '" + full + "' requires an argument");
}

}  // namespace

Options ParseOptions(std::span<char* const> arguments) {
  const GetoptTable getopt;
  Options options;
  opterr = 0;
  optind = 0;  // 0 starts afresh, also in a process that parsed before
  const int count = static_cast<int>(arguments.size());
  for (;;) {
    optopt = 0;
    const int result = getopt_long(count, arguments.data(), getopt.shortOptions.c_str(),
                                   getopt.longOptions.data(), nullptr);
    if (result == -1) break;
    const OptionSpec* spec = GetoptTable::Row(result);
    if (spec == nullptr) {
      if (const option* chosen =
              result == '?' ? GnuMeaning(arguments, getopt.longOptions) : nullptr) {
        ApplyChosen(*chosen, arguments, options);
        continue;
      }
      Refuse(result, arguments, getopt.longOptions);
    }
    spec->apply(options, optarg);
  }
  for (int k = optind; k < count; ++k)
    options.files.emplace_back(arguments[static_cast<std::size_t>(k)]);
  if (options.filesFrom && !options.files.empty()) {
    throw OptionError("extra operand " +
                      QuotedValue(options.files.front(), options.files.front().size()) +
                      "\nfile operands cannot be combined with --files0-from");
  }
  if (options.crlf && options.zeroTerminated) {
    throw UsageError("options '--crlf' and '--zero-terminated' are incompatible");
  }
  if (options.check != Check::kNone && options.output) {
    // GNU sort's words: the check's letter, then o.
    throw UsageError(std::string("options '-") + (options.check == Check::kQuiet ? 'C' : 'c') +
                     "o' are incompatible");
  }
  // --debug writes its lines to standard output, after the sort.
  if (options.debug && options.check != Check::kNone) {
    throw UsageError(std::string("options '-") + (options.check == Check::kQuiet ? 'C' : 'c') +
                     " --debug' are incompatible");
  }
  if (options.debug && options.output) throw UsageError("options '-o --debug' are incompatible");
  // --print-key does not sort: the options that shape a sort's result have
  // nothing to act on.
  if (options.printKey) {
    const std::pair<bool, const char*> sortOnly[] = {
        {options.check != Check::kNone, "--check"},
        {options.reverse, "--reverse"},
        {options.stable, "--stable"},
        {options.unique, "--unique"},
        {!options.keys.empty(), "--key"},
        {options.numeric == KeyKind::kNumeric, "--numeric-sort"},
        {options.numeric == KeyKind::kHumanNumeric, "--human-numeric-sort"},
        {options.ignoreLeadingBlanks, "--ignore-leading-blanks"}};
    for (const auto& [given, name] : sortOnly) {
      if (given)
        throw UsageError(std::string("options '--print-key' and '") + name + "' are incompatible");
    }
  }
  InheritGlobalKeyOptions(options);
  return options;
}

}  // namespace vesmarin::cli
