/*
 * Turns the text of a key into a KeyDefinition, and definitions into the keys to sort by.
 * ParseKeyDefinition hands the text to a DefinitionReader, which eats it from the front: a start
 * position, then an end position if a comma follows. Letters after either position act on the one
 * key, except b, which belongs to the position it follows. Text that does not fit ends in a
 * UsageError.
 */
#include "key_definition.h"

#include <limits>
#include <string>

#include "cli_errors.h"

namespace vesmarin::cli {
namespace {

// The GNU sort options of a key that have no meaning in either order here.
struct Unsupported {
  char letter;
  const char* what;
};
constexpr Unsupported kUnsupported[] = {
    {'g', "general numeric sort"}, {'M', "month sort"},       {'V', "version sort"},
    {'R', "random sort"},          {'d', "dictionary order"}, {'i', "ignore nonprinting"},
};

class DefinitionReader {
 public:
  explicit DefinitionReader(std::string_view definition) : text_(definition), rest_(definition) {}

  // A count of fields or characters; a count above what a size holds stands
  // for the largest, as no line is that long.
  // As GNU sort, blanks and a '+' may come before the digits (-k+1 is -k1).
  std::size_t Count(const char* where) {
    // Taken before blanks and '+' are skipped, so that the message shows the text as it was given.
    const std::string_view before = rest_;
    while (!rest_.empty() &&
           std::string_view(" \t\n\v\f\r").find(rest_.front()) != std::string_view::npos)
      rest_.remove_prefix(1);
    if (!rest_.empty() && rest_.front() == '+') rest_.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < rest_.size() && rest_[digits] >= '0' && rest_[digits] <= '9') ++digits;
    if (digits == 0) {
      throw UsageError(std::string("invalid number ") + where + ": invalid count at start of '" +
                       std::string(before) + "'");
    }
    std::size_t value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
      const auto digit = static_cast<std::size_t>(rest_[k] - '0');
      // Tested before multiplying, so nothing wraps. With a 64-bit size, 1844674407370955161
      // followed by 5 still fits exactly, followed by 6 it becomes the maximum, and further digits
      // leave it there.
      value = value > (std::numeric_limits<std::size_t>::max() - digit) / 10
                  ? std::numeric_limits<std::size_t>::max()
                  : value * 10 + digit;
    }
    rest_.remove_prefix(digits);
    return value;
  }

  bool Take(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }

  // F[.C] and the options after it into `bound` and `definition`.
  void Position(KeyBound& bound, KeyDefinition& definition, bool isEnd) {
    bound.field = Count(isEnd ? "after ','" : "at field start");
    if (bound.field == 0) Fail("field number is zero");
    if (Take('.')) {
      bound.character = Count("after '.'");
      // An end may give 0, which equals leaving the offset out: "2,3.0" and "2,3" both store 0. A
      // start without an offset stores 1.
      if (bound.character == 0 && !isEnd) Fail("character offset is zero");
    } else {
      bound.character = isEnd ? 0 : 1;
    }
    while (!rest_.empty() && rest_.front() != ',') {
      const char letter = rest_.front();
      if (letter == 'b') {
        bound.skipBlanks = true;
      } else if (letter == 'r') {
        definition.key.reverse = true;
      } else if (letter == 'n' || letter == 'h') {
        // The kind is shared by both positions, so "1n,2n" passes and "1n,2h" is refused.
        definition.key.kind = CombineKinds(
            definition.key.kind, letter == 'n' ? KeyKind::kNumeric : KeyKind::kHumanNumeric);
      } else if (letter != 'f') {
        for (const Unsupported& option : kUnsupported) {
          if (option.letter == letter) {
            throw UsageError("key '" + std::string(text_) + "': option '" + letter + "' (" +
                             option.what +
                             ") is not supported; vesmarin-sort compares keys in the natural "
                             "or the collation order, or as numbers (n, h): for it, use GNU "
                             "sort (sort -k " +
                             std::string(text_) + ")");
          }
        }
        Fail("stray character in field spec");
      }
      // Reached by f as well: it changes nothing in the key, yet marks it as having options of its
      // own, which keeps the global ones off it.
      definition.ownOptions = true;
      rest_.remove_prefix(1);
    }
  }

  bool AtEnd() const { return rest_.empty(); }

  [[noreturn]] void Fail(const char* reason) const {
    throw UsageError(std::string(reason) + ": invalid field specification '" + std::string(text_) +
                     "'");
  }

 private:
  // Stays whole for the messages while rest_ shrinks. Both are views, so the definition must
  // outlive the reader.
  std::string_view text_;
  std::string_view rest_;
};

}  // namespace

KeyDefinition ParseKeyDefinition(std::string_view definition) {
  KeyDefinition parsed;
  DefinitionReader reader(definition);
  reader.Position(parsed.key.start, parsed, false);
  if (reader.Take(',')) {
    KeyBound end;
    reader.Position(end, parsed, true);
    parsed.key.end = end;
  }
  // Position stops at a comma without taking it, so the second comma of "1,2,3" is caught here.
  if (!reader.AtEnd()) reader.Fail("stray character in field spec");
  return parsed;
}

// kText counts as no kind chosen yet, and repeating the same kind is allowed.
KeyKind CombineKinds(KeyKind given, KeyKind kind) {
  if (given != KeyKind::kText && given != kind) throw UsageError("options '-hn' are incompatible");
  return kind;
}

char ParseSeparator(std::string_view value) {
  if (value.empty()) throw UsageError("empty tab");
  // Must come before the length test, which would refuse these two characters.
  if (value == "\\0") return '\0';
  if (value.size() > 1) throw UsageError("multi-character tab '" + std::string(value) + "'");
  return value.front();
}

std::vector<LineKey> KeysToSortBy(const std::vector<KeyDefinition>& definitions, bool reverse) {
  std::vector<LineKey> keys;
  keys.reserve(definitions.size());
  for (const KeyDefinition& definition : definitions) {
    LineKey key = definition.key;
    // The flag is relative to `reverse`. With `reverse` set, "1r" gives false and "1n" gives true;
    // without it, the other way round. A key without options of its own gets false either way, and
    // so follows the direction of the whole sort.
    key.reverse = definition.ownOptions && (key.reverse != reverse);
    keys.push_back(key);
  }
  return keys;
}

}  // namespace vesmarin::cli
