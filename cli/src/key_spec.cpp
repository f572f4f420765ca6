/*
 * Reads the text of a key or separator option and prepares the keys for sorting. ParseKeySpec
 * walks one key from left to right through a SpecReader, first the start position and then, after
 * a comma, the end; bad text leaves as a UsageError. KeysToSortBy later works out each key's
 * direction from its own options and the reversal of the whole output.
 */
#include "key_spec.h"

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
    {'n', "numeric sort"},     {'g', "general numeric sort"}, {'h', "human numeric sort"},
    {'M', "month sort"},       {'V', "version sort"},         {'R', "random sort"},
    {'d', "dictionary order"}, {'i', "ignore nonprinting"},
};

// A cursor over one key: rest_ loses its front as parts are taken, while spec_ keeps the whole
// text for messages.
class SpecReader {
 public:
  explicit SpecReader(std::string_view spec) : spec_(spec), rest_(spec) {}

  // A count of fields or characters; a count above what a size holds stands
  // for the largest, as no line is that long.
  std::size_t Count(const char* where) {
    std::size_t digits = 0;
    while (digits < rest_.size() && rest_[digits] >= '0' && rest_[digits] <= '9') ++digits;
    if (digits == 0) {
      throw UsageError(std::string("invalid number ") + where + ": invalid count at start of '" +
                       std::string(rest_) + "'");
    }
    std::size_t value = 0;
    for (std::size_t k = 0; k < digits; ++k) {
      const auto digit = static_cast<std::size_t>(rest_[k] - '0');
      // Tested before multiplying, so the product can't wrap; once at the maximum, the value stays
      // there through further digits.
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

  // F[.C] and the options after it into `bound` and `spec`.
  void Position(KeyBound& bound, KeySpec& spec, bool isEnd) {
    bound.field = Count(isEnd ? "after ','" : "at field start");
    if (bound.field == 0) Fail("field number is zero");
    if (Take('.')) {
      bound.character = Count("after '.'");
      if (bound.character == 0 && !isEnd) Fail("character offset is zero");
    } else {
      // Without .C a start means the first character and an end the whole field: 2,3 reads as
      // 2.1,3.0.
      bound.character = isEnd ? 0 : 1;
    }
    while (!rest_.empty() && rest_.front() != ',') {
      const char letter = rest_.front();
      if (letter == 'b') {
        // b holds for this position alone, while r below turns the whole key, whichever position
        // it is written after.
        bound.skipBlanks = true;
      } else if (letter == 'r') {
        spec.key.reverse = true;
      } else if (letter != 'f') {
        for (const Unsupported& option : kUnsupported) {
          if (option.letter == letter) {
            throw UsageError("key '" + std::string(spec_) + "': option '" + letter + "' (" +
                             option.what +
                             ") is not supported; vesmarin-sort compares keys in the natural "
                             "or the collation order only: for it, use GNU sort (sort -k " +
                             std::string(spec_) + ")");
          }
        }
        Fail("stray character in field spec");
      }
      spec.ownOptions = true;
      rest_.remove_prefix(1);
    }
  }

  bool AtEnd() const { return rest_.empty(); }

  [[noreturn]] void Fail(const char* reason) const {
    throw UsageError(std::string(reason) + ": invalid field specification '" + std::string(spec_) +
                     "'");
  }

 private:
  std::string_view spec_;
  std::string_view rest_;
};

}  // namespace

KeySpec ParseKeySpec(std::string_view spec) {
  KeySpec parsed;
  SpecReader reader(spec);
  reader.Position(parsed.key.start, parsed, false);
  if (reader.Take(',')) {
    KeyBound end;
    reader.Position(end, parsed, true);
    parsed.key.end = end;
  }
  // Position stops only at a comma or the end of the text, so what is left here begins with a
  // second comma, as in 1,2,3.
  if (!reader.AtEnd()) reader.Fail("stray character in field spec");
  return parsed;
}

char ParseSeparator(std::string_view value) {
  if (value.empty()) throw UsageError("empty tab");
  // The two characters backslash and 0 are matched before the length test, which would refuse
  // them.
  if (value == "\\0") return '\0';
  if (value.size() > 1) throw UsageError("multi-character tab '" + std::string(value) + "'");
  return value.front();
}

std::vector<LineKey> KeysToSortBy(const std::vector<KeySpec>& specs, bool reverse) {
  std::vector<LineKey> keys;
  keys.reserve(specs.size());
  for (const KeySpec& spec : specs) {
    LineKey key = spec.key;
    // With -r, a key 1b gets true, and the later reversal makes it ascend; 1r gets false and ends
    // up descending. Without -r, a key's own r stands.
    key.reverse = spec.ownOptions && (key.reverse != reverse);
    keys.push_back(key);
  }
  return keys;
}

}  // namespace vesmarin::cli
