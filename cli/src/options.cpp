#include "options.h"

#include <getopt.h>

#include <array>
#include <string_view>

#include "cli_errors.h"

namespace vesmarin::cli {

const char* const kUsage = "Usage: vesmarin-sort [OPTION]... [FILE]...";

namespace {

enum LongOnly : int {
  kOrder = 256,
  kLocale,
  kAnyLength,
  kCrLf,
  kVersion,
};

constexpr std::array<option, 16> kLongOptions{{
    {"check", optional_argument, nullptr, 'c'},
    {"output", required_argument, nullptr, 'o'},
    {"reverse", no_argument, nullptr, 'r'},
    {"stable", no_argument, nullptr, 's'},
    {"unique", no_argument, nullptr, 'u'},
    {"zero-terminated", no_argument, nullptr, 'z'},
    {"key", required_argument, nullptr, 'k'},
    {"field-separator", required_argument, nullptr, 't'},
    {"order", required_argument, nullptr, kOrder},
    {"locale", required_argument, nullptr, kLocale},
    {"any-length", no_argument, nullptr, kAnyLength},
    {"crlf", no_argument, nullptr, kCrLf},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
}};

// A leading ':' makes getopt_long tell a missing argument (':') from an
// unknown option ('?'); with opterr at 0 it prints nothing itself.
constexpr const char* kShortOptions = ":cCo:rsuzk:t:h";

struct Choice {
  const char* word;
  int value;
};

// The value that `argument` names, or an unambiguous abbreviation of it;
// several words may name one value.
template <std::size_t N>
int Choose(std::string_view argument, const std::array<Choice, N>& choices, const char* option,
           const char* valid) {
  int found = -1;
  bool ambiguous = false;
  for (const Choice& choice : choices) {
    const std::string_view word = choice.word;
    if (word == argument) return choice.value;
    if (!argument.empty() && word.starts_with(argument)) {
      if (found >= 0 && found != choice.value) ambiguous = true;
      found = choice.value;
    }
  }
  if (found < 0 || ambiguous) {
    throw UsageError(std::string(ambiguous ? "ambiguous" : "invalid") + " argument '" +
                     std::string(argument) + "' for '" + option + "'\nValid arguments are:\n" +
                     valid);
  }
  return found;
}

Order ChooseOrder(std::string_view argument) {
  constexpr std::array<Choice, 4> kOrders{
      {{"natural", 0}, {"collation", 1}, {"custom", 0}, {"default", 1}}};
  return Choose(argument, kOrders, "--order",
                "  - 'natural', 'custom'\n  - 'collation', 'default'") == 0
             ? Order::kNatural
             : Order::kCollation;
}

Check ChooseCheck(std::string_view argument) {
  constexpr std::array<Choice, 3> kChecks{{{"diagnose-first", 0}, {"quiet", 1}, {"silent", 1}}};
  return Choose(argument, kChecks, "--check", "  - 'diagnose-first'\n  - 'quiet', 'silent'") == 0
             ? Check::kDiagnose
             : Check::kQuiet;
}

// The long option whose name `given` ("--name" or "--name=value") spells out
// or abbreviates; all of them when it is ambiguous.
std::vector<const option*> LongMatches(const std::string& name) {
  std::vector<const option*> matches;
  for (const option& candidate : kLongOptions) {
    if (candidate.name == nullptr) break;
    const std::string full = std::string("--") + candidate.name;
    if (full == name) return {&candidate};
    if (full.starts_with(name)) matches.push_back(&candidate);
  }
  return matches;
}

// The message for what getopt_long refused. A long option's problem lies in
// the element before optind; a short one's, in optopt.
[[noreturn]] void Refuse(int result, std::span<char* const> arguments) {
  const int problem = optopt;
  const std::string given = optind > 0 && static_cast<std::size_t>(optind) <= arguments.size()
                                ? arguments[static_cast<std::size_t>(optind - 1)]
                                : "";
  const std::string name = given.substr(0, given.find('='));
  const std::vector<const option*> matches =
      given.starts_with("--") ? LongMatches(name) : std::vector<const option*>{};
  const bool isLong = given.starts_with("--") &&
                      (problem == 0 || (matches.size() == 1 && matches.front()->val == problem));
  if (!isLong) {
    const char letter = static_cast<char>(problem);
    if (result == ':') {
      throw UsageError(std::string("option requires an argument -- '") + letter + "'");
    }
    throw UsageError(std::string("invalid option -- '") + letter + "'");
  }
  if (matches.size() > 1) {
    std::string message = "option '" + name + "' is ambiguous; possibilities:";
    for (const option* match : matches) message += std::string(" '--") + match->name + "'";
    throw UsageError(message);
  }
  if (matches.empty()) throw UsageError("unrecognized option '" + given + "'");
  // One option refused: a value given to an option that takes none, or none
  // given to one that needs it. The return value alone does not tell which,
  // as getopt_long implementations differ there.
  const std::string full = std::string("--") + matches.front()->name;
  if (matches.front()->has_arg == no_argument && given.find('=') != std::string::npos) {
    throw UsageError("option '" + full + "' doesn't allow an argument");
  }
  throw UsageError("option '" + full + "' requires an argument");
}

}  // namespace

Options ParseOptions(std::span<char* const> arguments) {
  Options options;
  opterr = 0;
  optind = 0;  // 0 starts afresh, also in a process that parsed before
  const int count = static_cast<int>(arguments.size());
  for (;;) {
    optopt = 0;
    const int result =
        getopt_long(count, arguments.data(), kShortOptions, kLongOptions.data(), nullptr);
    if (result == -1) break;
    switch (result) {
      case 'c':
        options.check = optarg != nullptr ? ChooseCheck(optarg) : Check::kDiagnose;
        break;
      case 'C':
        options.check = Check::kQuiet;
        break;
      case 'o':
        options.output = optarg;
        break;
      case 'r':
        options.reverse = true;
        break;
      case 's':
        options.stable = true;
        break;
      case 'u':
        options.unique = true;
        break;
      case 'z':
        options.zeroTerminated = true;
        break;
      case 'k':
        options.keys.push_back(ParseKeySpec(optarg));
        break;
      case 't': {
        const char separator = ParseSeparator(optarg);
        if (options.separator && *options.separator != separator) {
          throw UsageError("incompatible tabs");
        }
        options.separator = separator;
        break;
      }
      case 'h':
        options.help = true;
        break;
      case kOrder:
        options.order = ChooseOrder(optarg);
        break;
      case kLocale:
        options.locale = optarg;
        break;
      case kAnyLength:
        options.anyLength = true;
        break;
      case kCrLf:
        options.crlf = true;
        break;
      case kVersion:
        options.version = true;
        break;
      default:
        Refuse(result, arguments);
    }
  }
  for (int k = optind; k < count; ++k)
    options.files.emplace_back(arguments[static_cast<std::size_t>(k)]);
  if (options.crlf && options.zeroTerminated) {
    throw UsageError("options '--crlf' and '--zero-terminated' are incompatible");
  }
  if (options.check != Check::kNone && options.output) {
    throw UsageError("options '--check' and '--output' are incompatible");
  }
  return options;
}

}  // namespace vesmarin::cli
