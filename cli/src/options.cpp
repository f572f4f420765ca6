#include "options.h"

#include <string_view>

#include "cli_errors.h"

namespace vesmarin::cli {

const char* const kUsage =
    "Usage: vesmarin-sort [--order custom|default] [--stable] [--crlf] [--locale NAME] [FILE...]";

namespace {

// Takes the value of `option` from "--option=VALUE" or the next argument.
std::string TakeValue(std::string_view option, std::string_view argument,
                      std::span<const char* const> arguments, std::size_t& next) {
  if (argument.size() > option.size()) return std::string(argument.substr(option.size() + 1));
  if (next >= arguments.size()) {
    throw UsageError("option '" + std::string(option) + "' needs a value");
  }
  return arguments[next++];
}

bool IsOption(std::string_view argument, std::string_view option) {
  return argument == option || (argument.size() > option.size() && argument.starts_with(option) &&
                                argument[option.size()] == '=');
}

}  // namespace

Options ParseOptions(std::span<const char* const> arguments) {
  Options options;
  bool optionsEnded = false;
  std::size_t next = 0;
  while (next < arguments.size()) {
    const std::string_view argument = arguments[next++];
    if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
      options.files.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (IsOption(argument, "--order")) {
      const std::string order = TakeValue("--order", argument, arguments, next);
      if (order == "custom") {
        options.order = Order::kCustom;
      } else if (order == "default") {
        options.order = Order::kDefault;
      } else {
        throw UsageError("invalid order '" + order + "': choose custom or default");
      }
    } else if (IsOption(argument, "--locale")) {
      options.locale = TakeValue("--locale", argument, arguments, next);
    } else if (argument == "--stable" || argument == "-s") {
      options.stable = true;
    } else if (argument == "--crlf") {
      options.crlf = true;
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else {
      throw UsageError("unknown option '" + std::string(argument) + "'");
    }
  }
  return options;
}

}  // namespace vesmarin::cli
