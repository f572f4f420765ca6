/*
 * Matches an option's argument against a word table and lists the valid words when nothing fits,
 * both relying on each word carrying the index of the first word with its value.
 */
#include "vocabulary.h"

#include "cli_errors.h"

namespace vesmarin::cli {

std::size_t ChooseWord(std::string_view argument, std::string_view option,
                       std::span<const WordIndex> words) {
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t found = kNone;
  bool ambiguous = false;
  for (const WordIndex& word : words) {
    // A whole word wins even where it also begins longer words.
    if (word.spelling == argument) return word.value;
    if (!argument.empty() && word.spelling.starts_with(argument)) {
      // Two matching words of one value are no conflict; of values 0 and 2, they are.
      if (found != kNone && found != word.value) ambiguous = true;
      found = word.value;
    }
  }
  if (found == kNone || ambiguous) {
    throw UsageError(std::string(ambiguous ? "ambiguous" : "invalid") + " argument '" +
                     std::string(argument) + "' for '" + std::string(option) +
                     "'\nValid arguments are:\n" + ValidArguments(words));
  }
  return found;
}

std::string ValidArguments(std::span<const WordIndex> words) {
  std::string valid;
  for (std::size_t k = 0; k < words.size(); ++k) {
    // With values 0, 0, 2, 2, lines start at k = 0 and k = 2.
    if (words[k].value != k) continue;  // listed on the line of its value
    if (!valid.empty()) valid += '\n';
    valid += "  - ";
    for (std::size_t j = k; j < words.size(); ++j) {
      if (words[j].value != k) continue;
      if (j != k) valid += ", ";
      valid.append("'").append(words[j].spelling).append("'");
    }
  }
  return valid;
}

}  // namespace vesmarin::cli
