// The words an option takes as its value (--order=natural, --check=quiet),
// each table read both ways: to parse an argument and to list the valid ones.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesmarin::cli {

// The words of one vocabulary in table order, and the index of the value
// each names: what the untyped helpers below work on.
struct WordIndex {
  std::string_view spelling;
  std::size_t value;
};

// The value index that `argument` names, as a whole word or an unambiguous
// abbreviation (several words may name one value). Throws UsageError
// "invalid/ambiguous argument ... Valid arguments are: ..." otherwise.
std::size_t ChooseWord(std::string_view argument, std::string_view option,
                       std::span<const WordIndex> words);

// "  - 'natural', 'custom'\n  - 'collation', 'default'": one line for each
// value, in the order the values first appear, its words in table order.
std::string ValidArguments(std::span<const WordIndex> words);

template <typename Value>
struct Word {
  std::string_view spelling;
  Value value;
};

// The words of option `option` ("--order") and the value each names.
template <typename Value, std::size_t N>
struct Vocabulary {
  std::string_view option;
  std::array<Word<Value>, N> words;

  // The value `argument` names; throws UsageError when it names none or is
  // ambiguous.
  Value Parse(std::string_view argument) const {
    const std::array<WordIndex, N> indexed = Indexed();
    return words[ChooseWord(argument, option, indexed)].value;
  }

  // The list of valid arguments that the error message shows.
  std::string Valid() const { return ValidArguments(Indexed()); }

  // Every word, in table order (for the completion).
  std::vector<std::string_view> Spellings() const {
    std::vector<std::string_view> spellings;
    for (const Word<Value>& word : words) spellings.push_back(word.spelling);
    return spellings;
  }

 private:
  // Each word with the index of the first word naming the same value.
  std::array<WordIndex, N> Indexed() const {
    std::array<WordIndex, N> indexed{};
    for (std::size_t k = 0; k < N; ++k) {
      std::size_t first = k;
      for (std::size_t j = 0; j < k; ++j) {
        if (words[j].value == words[k].value) {
          first = j;
          break;
        }
      }
      indexed[k] = {words[k].spelling, first};
    }
    return indexed;
  }
};

}  // namespace vesmarin::cli
