// The command line of vesmarin-sort.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "key_definition.h"

namespace vesmarin::cli {

enum class Order { kNatural, kCollation };
enum class Check { kNone, kDiagnose, kQuiet };

struct Options {
  Order order = Order::kNatural;
  Check check = Check::kNone;
  bool anyLength = false;  // a first number of any length compares by its value
  bool crlf = false;
  bool reverse = false;
  bool stable = false;  // names that compare equal keep their input order
  bool unique = false;
  bool zeroTerminated = false;
  bool printKey = false;              // each name's sort key and the name, in input order, no sort
  std::optional<std::string> output;  // -o FILE
  std::optional<std::string> locale;  // the collation's locale; the user's when not set
  std::vector<KeyDefinition> keys;    // -k, compared in turn; none: whole names
  KeyKind numeric = KeyKind::kText;   // -n or -h: for keys without options of their own
  bool debug = false;                 // --debug: each line's keys underlined
  std::optional<char> separator;      // -t; none: fields start at runs of blanks
  std::vector<std::string> files;     // none: standard input; "-" is standard input too
  std::optional<std::string> filesFrom;  // --files0-from: the file that names the inputs
  bool ignoreLeadingBlanks = false;      // -b: for the keys without letters of their own
  bool ignoreCase = false;               // -f: no effect, as both orders ignore case; for --debug
  bool merge = false;                    // -m: the inputs are in order already
  std::optional<std::uint64_t> bufferSize;    // -S: the memory budget in bytes
  std::vector<std::string> temporaryFolders;  // -T, in the order given
  std::optional<unsigned> parallel;           // --parallel: at most this many threads
  unsigned batchSize = 16;                    // --batch-size: runs merged at once
  std::optional<std::string> compressProgram;
  bool help = false;
  bool version = false;
};

// Reads the command line (`arguments` includes the program name) by the
// option table (option_table.h) with the GNU rules: short and long options, unambiguous
// abbreviations of long ones,
// "--" ending the options. Throws UsageError with the message to show.
Options ParseOptions(std::span<char* const> arguments);

}  // namespace vesmarin::cli
