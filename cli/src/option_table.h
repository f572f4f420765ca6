// The options of vesmarin-sort, each written once: the parser, --help, the
// bash completion (generated from this table at build time) and the tests
// that hold the man page and README to it all read the table in
// option_table.cpp.
//
// To add an option:
//   1. give Options (options.h) a field for it;
//   2. add one row to kOptionTable in option_table.cpp: its letter and/or
//      long name, whether it takes a value, the --help text, what the
//      completion offers as its value, and `apply`, which sets the field
//      (SetFlag<&Options::field> for a flag);
//      an option whose value is one of a few words gets a Vocabulary below
//      and parses with it;
//   3. describe it in the man page (vesmarin-sort.1.in) and the README's
//      table of options; option_docs_test fails until both name it.
// Checks across options (two that cannot go together) stay in ParseOptions.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "vocabulary.h"

namespace vesmarin::cli {

// --order's words.
inline constexpr Vocabulary<Order, 4> kOrderWords{"--order",
                                                  {{{"natural", Order::kNatural},
                                                    {"collation", Order::kCollation},
                                                    {"custom", Order::kNatural},
                                                    {"default", Order::kCollation}}}};

// --check's words; a bare --check (or -c) diagnoses.
inline constexpr Vocabulary<Check, 3> kCheckWords{
    "--check",
    {{{"diagnose-first", Check::kDiagnose}, {"quiet", Check::kQuiet}, {"silent", Check::kQuiet}}}};

// Whether an option takes a value. A short letter takes one only when it
// is required: -c of --check[=WORD] clusters like a flag (-cu).
enum class Argument { kNone, kRequired, kOptional };

// What the bash completion offers as an option's value.
enum class Completes { kNothing, kFiles, kLocales, kWords };

struct OptionSpec {
  char letter = 0;        // the short option; 0 for none
  std::string_view name;  // the long option without "--"; empty for none
  Argument argument = Argument::kNone;
  std::string_view valueName;  // --help's name of the value: FILE in --output=FILE
  std::string_view also;       // other spellings --help shows after the option's own
  std::string_view help;       // the --help text, '\n' between its lines
  Completes completes = Completes::kNothing;
  std::vector<std::string_view> (*words)() = nullptr;  // the values, for Completes::kWords
  // Sets what the option asks for; `value` is null when none was given.
  void (*apply)(Options& options, const char* value) = nullptr;
};

// The `apply` of an option that sets one flag of Options.
template <bool Options::*kFlag>
void SetFlag(Options& options, const char*) {
  options.*kFlag = true;
}

// Every option, in the order of --help.
std::span<const OptionSpec> OptionTable();

// "-o, --output=FILE", as --help shows it.
std::string OptionLabel(const OptionSpec& option);

// The whole text of --help, the usage line first.
std::string HelpText();

}  // namespace vesmarin::cli
