// Numbers at the start of a key, compared as sort -n and sort -h compare
// them: leading blanks skipped, an optional '-', digits with the thousands
// separator among them, and a fraction after the decimal point; text that
// is no number counts as 0. For -h, a unit letter after the number (K or k,
// M, G, T, P, E, Z, Y) ranks first: every number with a larger unit is the
// larger, whatever its digits (and the other way round for negative ones).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesmarin {

// How keys are compared: as text (in the natural order or a collation), or
// as numbers.
enum class KeyKind { kText, kNumeric, kHumanNumeric };

// The number's punctuation, as in a locale's LC_NUMERIC: one byte each;
// none for the thousands separator where the locale has none.
struct NumberFormat {
  char decimalPoint = '.';
  std::optional<char> thousandsSeparator;
};

// Appends the code of the number at the start of `text` to `key`: two
// codes compare byte by byte (memcmp, then the shorter first) as the
// numbers do, equal exactly when the numbers are, and no code is a leading
// part of another. `kind` is kNumeric or kHumanNumeric.
void AppendNumberCode(std::string_view text, KeyKind kind, const NumberFormat& format,
                      std::string& key);

// The numbers at the start of `first` and `second` compared: below 0, 0 or
// above 0.
int CompareNumbers(std::string_view first, std::string_view second, KeyKind kind,
                   const NumberFormat& format);

// The extent of the number that AppendNumberCode reads in `text`, blanks
// before it left out, the unit letter of kHumanNumeric in: where it starts
// and how many bytes it takes (none where the text holds no number).
struct NumberExtent {
  std::size_t start = 0;
  std::size_t size = 0;
};
NumberExtent NumberExtentOf(std::string_view text, KeyKind kind, const NumberFormat& format);

}  // namespace vesmarin
