// Writes the bash completion of vesmarin-sort: the template with its line
// "@OPTION_DATA@" replaced by the options of the tool's option table.
// Usage: write_completion TEMPLATE OUTPUT
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "option_table.h"

namespace {

using vesmarin::cli::Argument;
using vesmarin::cli::Completes;
using vesmarin::cli::OptionSpec;

// Callers check that the name is not empty first, since an empty one would give a bare "--".
std::string Long(const OptionSpec& option) {
  return "--" + std::string(option.name);
}
// The std::string is needed: "-" + letter on a plain literal would move the pointer by the
// letter's code instead of joining text. Callers rule out letter 0.
std::string Short(const OptionSpec& option) {
  return std::string("-") + option.letter;
}

// The separator goes in only once something is joined: "-k" and "--key" with " | " give "-k |
// --key", one word stands alone, and an empty list gives "".
std::string Join(const std::vector<std::string>& words, std::string_view separator) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined += separator;
    joined += word;
  }
  return joined;
}

// The spellings under which the option's value may be the next word: a
// required value follows a letter or a long name; an optional one only "=".
std::vector<std::string> NextValueSpellings(const OptionSpec& option) {
  if (option.argument != Argument::kRequired) return {};
  std::vector<std::string> spellings;
  if (option.letter != 0) spellings.push_back(Short(option));
  if (!option.name.empty()) spellings.push_back(Long(option));
  return spellings;
}

// The spellings that name the option with a value.
std::vector<std::string> ValueSpellings(const OptionSpec& option) {
  // An optional value with only a letter has no spelling here, as it could not be written with
  // "=". The option then gets no case in the script.
  if (option.argument == Argument::kRequired) return NextValueSpellings(option);
  if (option.argument == Argument::kOptional && !option.name.empty()) return {Long(option)};
  return {};
}

// The shell words of a value list; they go between single quotes.
std::string Words(const OptionSpec& option) {
  std::vector<std::string> words;
  for (const std::string_view word : option.words()) {
    // The list ends up in compgen -W '...'. A space would split the word in two and a single quote
    // would end the string; compgen itself expands the other characters. Throwing here ends the
    // run before the output file is opened.
    if (word.find_first_of(" '\\\"$`") != std::string_view::npos)
      throw std::invalid_argument("a value word the completion cannot quote: " + std::string(word));
    words.emplace_back(word);
  }
  return Join(words, " ");
}

// The case of _vesmarin_sort_values that completes the option's value $2;
// nothing for an option whose value is not completed.
std::string ValueCase(const OptionSpec& option) {
  // With no spellings this would be a bare ")", which is no valid case pattern, so OptionData
  // calls ValueCase only when ValueSpellings gives something.
  const std::string pattern = "    " + Join(ValueSpellings(option), " | ") + ")";
  switch (option.completes) {
    case Completes::kNothing:
      return "";
    case Completes::kFiles:
      return pattern + " compgen -f -- \"$2\" ;;\n";
    case Completes::kLocales:
      // The list is made when the user completes, not now. sed cuts each name at its first "." or
      // "@", so de_DE.UTF-8 and de_DE@euro both become de_DE, and sort -u keeps one of them.
      return pattern +
             "\n      compgen -W \"root $(locale -a 2>/dev/null | sed 's/[.@].*//' | sort -u)\" "
             "-- \"$2\" ;;\n";
    case Completes::kWords:
      return pattern + " compgen -W '" + Words(option) + "' -- \"$2\" ;;\n";
  }
  return "";
}

// Fills the lists and the case lines in one pass over the table, so they keep its order. The text
// ends without a newline, which main adds.
std::string OptionData() {
  std::vector<std::string> longOptions, shortOptions, nextValue, fileValues;
  std::string cases;
  for (const OptionSpec& option : vesmarin::cli::OptionTable()) {
    if (option.letter != 0) shortOptions.push_back(Short(option));
    if (!option.name.empty()) {
      // An option with an optional value enters twice, as "--name" and "--name="; one with a
      // required value only with "=", one without a value only bare.
      if (option.argument != Argument::kRequired) longOptions.push_back(Long(option));
      if (option.argument != Argument::kNone) longOptions.push_back(Long(option) + "=");
    }
    const std::vector<std::string> next = NextValueSpellings(option);
    nextValue.insert(nextValue.end(), next.begin(), next.end());
    if (option.completes == Completes::kFiles) {
      const std::vector<std::string> spellings = ValueSpellings(option);
      fileValues.insert(fileValues.end(), spellings.begin(), spellings.end());
    }
    if (!ValueSpellings(option).empty()) cases += ValueCase(option);
  }
  // The lists stand unquoted between the parentheses, so bash takes each spelling between spaces
  // as one array element.
  return "# The options, from the tool's option table. The long ones; those that\n"
         "# take a value end in \"=\".\n"
         "_vesmarin_sort_long=(" +
         Join(longOptions, " ") + ")\n" + "_vesmarin_sort_short=(" + Join(shortOptions, " ") +
         ")\n" +
         "# The options whose value may also be the next word.\n"
         "_vesmarin_sort_next_value=(" +
         Join(nextValue, " ") + ")\n" +
         "# The options whose value is a file.\n"
         "_vesmarin_sort_file_values=(" +
         Join(fileValues, " ") + ")\n" +
         "\n"
         "# The values of option $1 that start with $2.\n"
         "_vesmarin_sort_values() {\n"
         "  case $1 in\n" +
         cases +
         "  esac\n"
         "}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_completion TEMPLATE OUTPUT\n");
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
    std::ostringstream text;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
      // Only a line that is exactly the marker counts; one with spaces around it is copied as
      // text. The loop writes a newline after each line, so a last line without one gains it.
      if (line == "@OPTION_DATA@") {
        text << OptionData() << '\n';
        replaced = true;
      } else {
        text << line << '\n';
      }
    }
    // Checked before the output is opened, so a template without the marker leaves an existing
    // output file untouched.
    if (!replaced) throw std::runtime_error(std::string("no @OPTION_DATA@ line in ") + argv[1]);
    // Binary mode keeps "\n" as it is on Windows too, where text mode would write a carriage
    // return that bash reads as part of the line.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text.str();
    // Closing flushes the buffer, so the check after it catches a failed open, a failed write and
    // a failed flush alike.
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "write_completion: %s\n", error.what());
    return 1;
  }
  return 0;
}
