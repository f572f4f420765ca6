/*
 * Holds the command line's options as one constexpr table: a row carries an option's spellings,
 * its help text and the function that stores its value in an Options object. OptionTable hands the
 * rows out, and HelpText prints the same rows through OptionLabel, so a new row shows up in --help
 * without further code. The stored Options are the only state that passes from one option to the
 * next. Repeats are judged against it: -c with -C, and a second, different -o or -t, throw
 * UsageError, while -k and -T collect their values. The other options that take a value keep the
 * last one given.
 */
#include "option_table.h"

#include <algorithm>
#include <array>
#include <string>

#include "cli_errors.h"
#include "key_definition.h"
#include "memory_budget.h"
#include "vesmarin/quoted_value.h"

namespace vesmarin::cli {

namespace {

// -c (--check, --check=diagnose-first) and -C (--check=quiet or silent) ask
// for different checks: given both, neither wins.
void SetCheck(Options& options, Check check) {
  // kNone stands for no check asked for yet. Asking for the same check again passes, as in -C
  // --check=quiet, while -c followed by -C finds kDiagnose stored, differs from it and throws, in
  // either order.
  if (options.check != Check::kNone && options.check != check) {
    throw UsageError("options '-cC' are incompatible");
  }
  options.check = check;
}

// A count of at least `least`: digits, after blanks and a '+' as GNU sort
// allows them; one too large for the limits is as many as can be, which the
// limits then lower. --parallel=0 and --batch-size=1 get GNU sort's words.
unsigned ParseCount(const char* value, const char* option, unsigned least) {
  // The view below points into this string, so it has to live to the end of the function. It also
  // stays whole while the view is cut down, which lets the messages quote the argument as it was
  // typed.
  const std::string argument = value;
  std::string_view digits = argument;
  while (!digits.empty() &&
         std::string_view(" \t\n\v\f\r").find(digits.front()) != std::string_view::npos)
    digits.remove_prefix(1);
  // One '+' at most is dropped, and only after the blanks: "++4" is left with "+4" and "+ 4" with
  // " 4", both of which the digit test then refuses.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // The empty case covers an empty argument, blanks alone and a lone '+'. Since a '-' is not a
  // digit either, no negative number gets as far as std::stoul, which would wrap it round to a
  // huge count instead of failing. Blanks after the digits are refused too.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    throw UsageError("invalid " + std::string(option) + " argument " + QuotedValue(argument));
  }
  // Leading zeros go first, so that the number of digits left tells how large the value is: "0010"
  // becomes "10". For "000" the search finds nothing and returns npos, which std::min turns into
  // the full length; the view then ends up empty, where removing npos characters would be
  // undefined.
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  // Nine digits are at most 999999999, which fits a 32-bit unsigned, so the conversion can neither
  // throw nor lose digits in the cast. Ten digits or more, from 1000000000 up, become 999999999
  // without being converted. The empty view left by zeros alone is handled before std::stoul,
  // which throws on an empty string.
  const unsigned count = digits.size() > 9 ? 999999999u
                         : digits.empty()  ? 0u
                                           : static_cast<unsigned>(std::stoul(std::string(digits)));
  // The option's name is quoted without its two dashes, giving "number in parallel must be
  // nonzero", so `option` must be passed with them.
  if (count == 0 && least == 1)
    throw UsageError("number in " + std::string(option).substr(2) + " must be nonzero");
  // With a least of 1 a zero has already thrown above, so this serves larger minimums: for
  // --batch-size both 0 and 1 end here, with "minimum --batch-size argument is '2'" as the second
  // line of the message. That line spells out the program's name itself because it is part of the
  // message text.
  if (count < least) {
    throw UsageError("invalid " + std::string(option) + " argument " + QuotedValue(argument) +
                     "\nvesmarin-sort: minimum " + option + " argument is '" +
                     std::to_string(least) + "'");
  }
  return count;
}

// Every field of OptionSpec has a default, so that a row names only what its
// option has; GCC 12 still warns of the fields a designated initializer
// leaves out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr std::array kOptionTable{
    OptionSpec{.letter = 'c',
               .name = "check",
               .argument = Argument::kOptional,
               .valueName = "diagnose-first",
               .help = "check that the input is in order: exit 1\n"
                       "at the first name out of order, and say which",
               .completes = Completes::kWords,
               .words = [] { return kCheckWords.Spellings(); },
               .apply =
                   [](Options& options, const char* value) {
                     // The argument is optional, and a null value means that none was given: plain
                     // -c or --check then asks for the same check as --check=diagnose-first.
                     SetCheck(options,
                              value != nullptr ? kCheckWords.Parse(value) : Check::kDiagnose);
                   }},
    OptionSpec{.letter = 'C',
               .also = "--check=quiet, --check=silent",
               .help = "the same, silently",
               .apply = [](Options& options, const char*) { SetCheck(options, Check::kQuiet); }},
    OptionSpec{.letter = 'o',
               .name = "output",
               .argument = Argument::kRequired,
               .valueName = "FILE",
               .help = "write to FILE, which may be an input, instead of\n"
                       "standard output; FILE keeps its links, owner,\n"
                       "permissions and ACLs",
               .completes = Completes::kFiles,
               .apply =
                   [](Options& options, const char* value) {
                     // The same name again is no second file.
                     if (options.output && *options.output != value) {
                       // The names are compared as spelled, not as files: -o a -o a passes, but -o
                       // a -o ./a throws although both lead to one file.
                       throw UsageError("multiple output files specified");
                     }
                     options.output = value;
                   }},
    OptionSpec{.letter = 'r',
               .name = "reverse",
               .help = "the order reversed",
               .apply = SetFlag<&Options::reverse>},
    OptionSpec{.letter = 's',
               .name = "stable",
               .help = "names that compare equal keep their input order",
               .apply = SetFlag<&Options::stable>},
    OptionSpec{.letter = 'u',
               .name = "unique",
               .help = "of each group of names that compare equal, only\n"
                       "the first in the input",
               .apply = SetFlag<&Options::unique>},
    OptionSpec{.letter = 'z',
               .name = "zero-terminated",
               .help = "names end with NUL, not a line end, on input and\n"
                       "output",
               .apply = SetFlag<&Options::zeroTerminated>},
    OptionSpec{.letter = 'b',
               .name = "ignore-leading-blanks",
               .help = "keys without letters of their own skip leading\n"
                       "blanks, as their b does; without -k the whole\n"
                       "line, after its leading blanks, is the key",
               .apply = SetFlag<&Options::ignoreLeadingBlanks>},
    OptionSpec{.letter = 'f',
               .name = "ignore-case",
               .help = "keys ignore letter case, as both orders do already;\n"
                       "without -k the whole line is the key, whole lines\n"
                       "breaking ties",
               .apply = SetFlag<&Options::ignoreCase>},
    OptionSpec{.letter = 'n',
               .name = "numeric-sort",
               .help = "compare by the number at the start (of each key\n"
                       "without options of its own, or of the line): blanks,\n"
                       "a '-', digits and the locale's thousands separator\n"
                       "and decimal point (LC_NUMERIC); no number is 0",
               .apply =
                   [](Options& options, const char*) {
                     // The kind stored so far goes in with the new one instead of being
                     // overwritten, so that CombineKinds decides what -n and -h given together
                     // mean.
                     options.numeric = CombineKinds(options.numeric, KeyKind::kNumeric);
                   }},
    OptionSpec{.letter = 'h',
               .name = "human-numeric-sort",
               .help = "the same, a unit after the number ranking first:\n"
                       "2K before 1M (K or k, M, G, T, P, E, Z, Y)",
               .apply =
                   [](Options& options, const char*) {
                     options.numeric = CombineKinds(options.numeric, KeyKind::kHumanNumeric);
                   }},
    OptionSpec{
        .letter = 'k',
        .name = "key",
        .argument = Argument::kRequired,
        .valueName = "KEYDEF",
        .help = "sort by a key, F[.C][OPTS][,F[.C][OPTS]]: from\n"
                "field F, character C, to the end of the line or of\n"
                "the second field; OPTS b (skip blanks), r (reversed),\n"
                "n and h (as -n and -h), f (no effect); keys compare\n"
                "in turn, then whole lines unless -s or -u",
        .apply = [](Options& options,
                    const char* value) { options.keys.push_back(ParseKeyDefinition(value)); }},
    OptionSpec{.letter = 't',
               .name = "field-separator",
               .argument = Argument::kRequired,
               .valueName = "SEP",
               .help = "fields end at the byte SEP, not where blanks start",
               .apply =
                   [](Options& options, const char* value) {
                     // Repeats are compared by the byte that the argument parses to, not by its
                     // text. As the separator is optional, a NUL byte would still count as one
                     // that was given.
                     const char separator = ParseSeparator(value);
                     if (options.separator && *options.separator != separator) {
                       throw UsageError("incompatible tabs");
                     }
                     options.separator = separator;
                   }},
    OptionSpec{.name = "order",
               .argument = Argument::kRequired,
               .valueName = "ORDER",
               .help = "natural (the default; also custom) or collation\n"
                       "(the locale's collation, letter case ignored;\n"
                       "also default)",
               .completes = Completes::kWords,
               .words = [] { return kOrderWords.Spellings(); },
               .apply = [](Options& options,
                           const char* value) { options.order = kOrderWords.Parse(value); }},
    OptionSpec{.name = "locale",
               .argument = Argument::kRequired,
               .valueName = "NAME",
               .help = "the locale of the collation order (en_US, de, sv...)",
               .completes = Completes::kLocales,
               .apply = [](Options& options, const char* value) { options.locale = value; }},
    OptionSpec{.name = "any-length",
               .help = "in the natural order a first number of any length\n"
                       "compares by its value; without it a number above\n"
                       "2147483647 is an error in a list of two or more\n"
                       "names",
               .apply = SetFlag<&Options::anyLength>},
    OptionSpec{.name = "print-key",
               .help = "do not sort: write each name's sort key in hex, a\n"
                       "TAB and the name, in input order; LC_ALL=C sort\n"
                       "orders such lines as the tool would",
               .apply = SetFlag<&Options::printKey>},
    OptionSpec{.name = "crlf",
               .help = "end every line with CR LF instead of LF",
               .apply = SetFlag<&Options::crlf>},
    OptionSpec{.letter = 'm',
               .name = "merge",
               .help = "merge FILEs that are each in order already; equal\n"
                       "names come in file order, then line order",
               .apply = SetFlag<&Options::merge>},
    OptionSpec{.name = "files0-from",
               .argument = Argument::kRequired,
               .valueName = "F",
               .help = "read the input files' names from F (- for standard\n"
                       "input), each ended by a NUL byte; no FILE may be\n"
                       "given beside it",
               .completes = Completes::kFiles,
               .apply = [](Options& options, const char* value) { options.filesFrom = value; }},
    OptionSpec{.letter = 'S',
               .name = "buffer-size",
               .argument = Argument::kRequired,
               .valueName = "SIZE",
               .help = "use about SIZE bytes of memory for names: a number\n"
                       "with b, K (the default), M, G, T, P, E or % of the\n"
                       "memory; at least 16K. Beyond it the names go\n"
                       "through sorted runs in temporary files. Default:\n"
                       "half the available memory within the limits.\n"
                       "Without -s the exact order of equal names also\n"
                       "holds about 9 bytes a name, whatever SIZE says",
               .apply = [](Options& options,
                           const char* value) { options.bufferSize = ParseBufferSize(value); }},
    OptionSpec{.letter = 'T',
               .name = "temporary-directory",
               .argument = Argument::kRequired,
               .valueName = "DIR",
               .help = "put temporary files in DIR, not $TMPDIR or /tmp;\n"
                       "several -T are used in turn",
               .completes = Completes::kFiles,
               .apply = [](Options& options,
                           const char* value) { options.temporaryFolders.emplace_back(value); }},
    OptionSpec{
        .name = "parallel",
        .argument = Argument::kRequired,
        .valueName = "N",
        .help = "run at most N threads (default: one per core)",
        .apply = [](Options& options,
                    const char* value) { options.parallel = ParseCount(value, "--parallel", 1); }},
    OptionSpec{.name = "batch-size",
               .argument = Argument::kRequired,
               .valueName = "NMERGE",
               .help = "merge at most NMERGE runs at once (default 16, at\n"
                       "least 2; fewer where the open-file limit says so)",
               .apply =
                   [](Options& options, const char* value) {
                     // The minimum is 2 because merging a single run gives back a single run: the
                     // number of runs would never shrink.
                     options.batchSize = ParseCount(value, "--batch-size", 2);
                   }},
    OptionSpec{.name = "compress-program",
               .argument = Argument::kRequired,
               .valueName = "PROG",
               .help = "compress temporary files with PROG (found in PATH,\n"
                       "run without a shell), read back with PROG -d",
               .apply =
                   [](Options& options, const char* value) {
                     // An empty program name is refused while the options are being read, before
                     // it is stored. Reading the first character without a null test relies on the
                     // row's kRequired, which promises a value.
                     if (*value == '\0') throw UsageError("invalid --compress-program argument ''");
                     options.compressProgram = value;
                   }},
    OptionSpec{.name = "debug",
               .help = "underline each line's keys in the output; warn on\n"
                       "standard error of keys and options that do nothing",
               .apply = SetFlag<&Options::debug>},
    OptionSpec{.name = "help", .help = "show this help and exit", .apply = SetFlag<&Options::help>},
    OptionSpec{.name = "version",
               .help = "show the version and exit",
               .apply = SetFlag<&Options::version>},
};
#pragma GCC diagnostic pop

// HelpText joins its pieces with nothing between them, so each of them has to bring its own line
// ends.
constexpr std::string_view kUsage = "Usage: vesmarin-sort [OPTION]... [FILE]...\n";

// The empty line at the end separates this text from the first option.
constexpr std::string_view kDescription =
    "Sorts file names, one a line, from the FILEs one after another (standard\n"
    "input when none is named, or for -) and writes them one a line.\n"
    "\n"
    "In the natural order (the default) a name is cut at its first run of ASCII\n"
    "digits into prefix, number and suffix; names rank by prefix, then number,\n"
    "then suffix. Prefix and suffix compare byte by byte with a-z upper-cased;\n"
    "the number compares by value, leading zeros ignored: A2.gif before A10.gif.\n"
    "\n";

// The leading line end closes off the option list with an empty line, since the last option's text
// ends with just one.
constexpr std::string_view kClosing =
    "\n"
    "CR LF, a lone CR and a lone LF end a line on input, and each file's last\n"
    "line ends where the file ends. Without -z a NUL byte is an error.\n"
    "Exit status: 0 done, 1 a number too large or (--check) a name out of order,\n"
    "2 usage, input and output errors.\n";

// --help's column of texts, and the indent of an option's label.
constexpr std::size_t kHelpColumn = 26;
// The indent counts towards the help column: 2 for it and at least 2 before the text leave 22
// characters of the 26 for a label.
constexpr std::string_view kLabelIndent = "  ";

}  // namespace

// The span refers to the constant table itself, which lasts as long as the program, so callers may
// keep it and references to its rows. The rows stand in the order in which --help lists them.
std::span<const OptionSpec> OptionTable() {
  return kOptionTable;
}

// Builds the label without the indent, from the parts a row has: "-o, --output=FILE" with both
// names, "    --order=ORDER" without a letter, and "-C, --check=quiet, --check=silent" where the
// other spellings come from `also`.
std::string OptionLabel(const OptionSpec& option) {
  std::string label;
  if (option.letter != 0) {
    label += '-';
    label += option.letter;
  } else {
    label += "  ";  // the long names stay in one column
  }
  if (!option.name.empty()) {
    // Either way four characters come before the dashes of the long name, "-o, " or four spaces,
    // two of which were added above.
    label += option.letter != 0 ? ", --" : "  --";
    label += option.name;
    if (option.argument == Argument::kRequired) label.append("=").append(option.valueName);
    // The brackets take in the '=' as well, as in "--check[=diagnose-first]", because without the
    // value the '=' goes too. An option that takes no argument gets neither form.
    if (option.argument == Argument::kOptional) {
      label.append("[=").append(option.valueName).append("]");
    }
  }
  // This is added as it stands, so the row has to write out its dashes and any commas between
  // several spellings.
  if (!option.also.empty()) label.append(", ").append(option.also);
  return label;
}

// Lays out each row as a label, padding up to column 26 and the help text, whose further lines
// start at that same column. The text is built anew on each call.
std::string HelpText() {
  std::string text = std::string(kUsage) + std::string(kDescription);
  for (const OptionSpec& option : kOptionTable) {
    // Only the indented label is in the line when the padding is measured. "-o, --output=FILE"
    // makes 19 characters and gets 7 spaces, whereas "-c, --check[=diagnose-first]" makes 30 and
    // gets 2, so its first help line starts further right than the ones below it.
    std::string line = std::string(kLabelIndent) + OptionLabel(option);
    // A label too long for its column keeps two spaces before the text.
    line.append(line.size() + 2 <= kHelpColumn ? kHelpColumn - line.size() : 2, ' ');
    std::string_view help = option.help;
    // Each round moves one line of help that ends in a line end and then searches again in what is
    // left. What follows the last line end is added after the loop, so a help text of one line
    // skips the loop altogether. A text that itself ended in a line end would print an extra line
    // of spaces.
    for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
      line += std::string(help.substr(0, end)) + "\n" + std::string(kHelpColumn, ' ');
      // The line end is dropped along with the text before it; left in place, it would be found
      // again at position 0 and the loop would not finish.
      help.remove_prefix(end + 1);
    }
    text += line + std::string(help) + "\n";
  }
  return text + std::string(kClosing);
}

}  // namespace vesmarin::cli
