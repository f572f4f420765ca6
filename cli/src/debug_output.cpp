#include "debug_output.h"

#include <algorithm>
#include <optional>

#include "vesmarin/key_range.h"
#include "vesmarin/line_keys.h"

namespace vesmarin::cli {
namespace {

// How many columns a byte takes in the underlines: a control byte none, a
// TAB (shown as '>') and every other byte one.
std::size_t Width(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    width += c == '\t' || (byte >= 0x20 && byte != 0x7F);
  }
  return width;
}

// The underline of `size` bytes at `begin` of `line`, or the note that the
// key has no text there.
std::string Underline(std::string_view line, std::size_t begin, std::size_t size) {
  std::string mark(Width(line.substr(0, begin)), ' ');
  const std::size_t width = size > 0 ? Width(line.substr(begin, size)) : 0;
  mark += width > 0 ? std::string(width, '_') : "^ no match for key";
  return mark + "\n";
}

// Where `definition`'s key lies in `line`: the number's bytes for a
// numeric key, the key's text otherwise.
std::string KeyUnderline(std::string_view line, const KeyDefinition& definition,
                         const FieldSplit& split, const NumberFormat& format) {
  const auto [begin, end] = KeyRange(line, definition.key, split);
  if (definition.key.kind == KeyKind::kText) return Underline(line, begin, end - begin);
  const NumberExtent number =
      NumberExtentOf(line.substr(begin, end - begin), definition.key.kind, format);
  return Underline(line, begin + number.start, number.size);
}

// The warnings of each key, numbered from 1, as GNU sort words them. GNU
// sort counts POS2's field from 0 and ends it after its last character when
// no character is given.
void KeyWarnings(const Options& options, std::vector<std::string>& warnings) {
  std::size_t number = 0;
  for (const KeyDefinition& definition : options.keys) {
    const std::string which = std::to_string(++number);
    const LineKey& key = definition.key;
    const bool numeric = key.kind != KeyKind::kText;
    const bool zeroWidth = key.end && key.end->field < key.start.field;
    if (zeroWidth) warnings.push_back("key " + which + " has zero width and will be ignored");
    const bool lineOffset = key.end && key.end->field == 1 && key.end->character != 0;
    const bool endCharacter = key.end && key.end->character != 0 && !key.end->skipBlanks;
    if (!zeroWidth && !options.separator && !lineOffset &&
        ((!key.start.skipBlanks && (!numeric || key.start.character > 1)) || endCharacter)) {
      warnings.push_back("leading blanks are significant in key " + which +
                         "; consider also specifying 'b'");
    }
    if (numeric && (!key.end || key.start.field < key.end->field)) {
      warnings.push_back("key " + which + " is numeric and spans multiple fields");
    }
  }
}

// Whether a numeric key spans fields, and the warnings of what its
// separator then means in a number; true when one is given.
bool SeparatorWarnings(const Options& options, const NumberFormat& format,
                       std::vector<std::string>& warnings) {
  bool spans = false;
  for (const KeyDefinition& definition : options.keys) {
    const LineKey& key = definition.key;
    spans = spans || (key.kind != KeyKind::kText && !definition.wholeLine &&
                      (!key.end || key.start.field < key.end->field));
  }
  if (!spans) return false;
  auto quoted = [](char c) { return std::string("'") + c + "'"; };
  const std::optional<char> separator = options.separator;
  auto isSeparator = [&](char c) { return separator ? *separator == c : IsBlank(c); };
  bool warned = false;
  if (format.thousandsSeparator && isSeparator(*format.thousandsSeparator)) {
    warnings.push_back("field separator " + quoted(*format.thousandsSeparator) +
                       " is treated as a group separator in numbers");
    warned = true;
  }
  if (isSeparator(format.decimalPoint)) {
    warnings.push_back("field separator " + quoted(format.decimalPoint) +
                       " is treated as a decimal point in numbers");
    warned = true;
  } else if (separator == '-') {
    warnings.push_back("field separator '-' is treated as a minus sign in numbers");
  }
  return warned;
}

// The global options that no key takes: GNU sort's letters in its order.
void IgnoredOptions(const Options& options, std::vector<std::string>& warnings) {
  bool numericUnused = options.numeric != KeyKind::kText;
  bool reverseUnused = options.reverse;
  for (const KeyDefinition& definition : options.keys) {
    if (definition.key.kind == options.numeric) numericUnused = false;
    if (definition.ownOptions ? definition.key.reverse : options.reverse) reverseUnused = false;
  }
  const bool keys = !options.keys.empty();
  const bool lastResortLeftOut = options.stable || options.unique;
  // -b and -f reach only the keys without letters of their own.
  const bool inherited = std::any_of(options.keys.begin(), options.keys.end(),
                                     [](const KeyDefinition& key) { return !key.ownOptions; });
  std::string letters;
  if (options.ignoreLeadingBlanks && !inherited) letters += 'b';
  if (options.ignoreCase && keys && !inherited) letters += 'f';
  if (numericUnused) letters += options.numeric == KeyKind::kHumanNumeric ? 'h' : 'n';
  if (reverseUnused && lastResortLeftOut && keys) letters += 'r';
  if (!letters.empty()) {
    warnings.push_back((letters.size() == 1 ? "option '-" : "options '-") + letters +
                       (letters.size() == 1 ? "' is ignored" : "' are ignored"));
  }
  if (reverseUnused && !lastResortLeftOut && keys) {
    warnings.push_back("option '-r' only applies to last-resort comparison");
  }
}

}  // namespace

std::vector<std::string> DebugWarnings(const Options& options, const NumberFormat& format,
                                       std::string_view collationLocale) {
  std::vector<std::string> warnings;
  warnings.push_back(
      options.order == Order::kCollation
          ? "names ordered by the collation of " + std::string(collationLocale) +
                ", letter case ignored"
          : "names ordered in the natural order: the first number by its value, ASCII letters "
            "without case");
  const bool keysGiven = !options.keys.empty() && !options.keys.front().wholeLine;
  if (keysGiven) KeyWarnings(options, warnings);
  const bool warned = SeparatorWarnings(options, format, warnings);
  bool numeric = false;
  for (const KeyDefinition& definition : options.keys) {
    numeric = numeric || definition.key.kind != KeyKind::kText;
  }
  if (numeric && !warned) {
    const bool isSeparator = options.separator == format.decimalPoint;
    warnings.push_back(std::string(isSeparator ? "" : "note ") + "numbers use '" +
                       format.decimalPoint + "' as a decimal point in this locale");
  }
  IgnoredOptions(options, warnings);
  return warnings;
}

std::string DebugLines(std::span<const std::string_view> names,
                       const std::vector<std::uint32_t>& order, const Options& options,
                       const NumberFormat& format, bool lastResort) {
  const FieldSplit split{options.separator};
  std::string text;
  for (const std::uint32_t position : order) {
    const std::string_view line = names[position];
    std::string shown(line);
    for (char& c : shown) c = c == '\t' ? '>' : c;
    text += shown + "\n";
    for (const KeyDefinition& definition : options.keys) {
      text += KeyUnderline(line, definition, split, format);
    }
    if (options.keys.empty() || lastResort) text += Underline(line, 0, line.size());
  }
  return text;
}

}  // namespace vesmarin::cli
