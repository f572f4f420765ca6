// The command line of vesmarin-sort.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vesmarin::cli {

enum class Order { kCustom, kDefault };

struct Options {
  Order order = Order::kCustom;
  bool crlf = false;
  bool stable = false;                // names that compare equal keep their input order
  std::optional<std::string> locale;  // an ICU locale name; the user's when empty
  std::vector<std::string> files;     // none: standard input; "-" is standard input too
  bool help = false;
  bool version = false;
};

// The one-line synopsis shown with a usage error and atop --help.
extern const char* const kUsage;

// Reads the arguments after the program name. "--" ends the options; a value
// may follow its option as the next argument or after "=". Throws UsageError
// for an unknown option, a missing value or an order other than custom and
// default.
Options ParseOptions(std::span<const char* const> arguments);

}  // namespace vesmarin::cli
