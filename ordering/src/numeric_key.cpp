#include "vesmarin/numeric_key.h"

#include <cstdint>
#include <cstring>

#include "vesmarin/line_keys.h"

namespace vesmarin {
namespace {

// The parts of the number at the start of a text.
struct Number {
  std::size_t start = 0;      // after the leading blanks
  bool negative = false;      // a '-' before the digits
  std::string_view integer;   // digits and thousands separators
  std::string_view fraction;  // the digits after the decimal point
  std::size_t end = 0;        // after the last digit, or the decimal point
  bool anyDigit = false;      // whether there is a digit at all
  char unit = '\0';           // the byte after the number
};

bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

Number Parse(std::string_view text, const NumberFormat& format) noexcept {
  Number number;
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  number.start = at;
  if (at < text.size() && text[at] == '-') {
    number.negative = true;
    ++at;
  }
  const std::size_t integerStart = at;
  while (at < text.size() && (IsDigit(text[at]) || (format.thousandsSeparator &&
                                                    text[at] == *format.thousandsSeparator))) {
    number.anyDigit = number.anyDigit || IsDigit(text[at]);
    ++at;
  }
  number.integer = text.substr(integerStart, at - integerStart);
  if (at < text.size() && text[at] == format.decimalPoint) {
    const std::size_t fractionStart = ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    number.fraction = text.substr(fractionStart, at - fractionStart);
    number.anyDigit = number.anyDigit || !number.fraction.empty();
  }
  number.end = at;
  if (at < text.size()) number.unit = text[at];
  return number;
}

// The unit's order of magnitude: 0 where the byte is no unit.
int UnitOrder(char unit) noexcept {
  constexpr const char* kUnits = "KMGTPEZY";
  if (unit == 'k') return 1;
  if (unit == '\0') return 0;
  const char* found = std::strchr(kUnits, unit);
  return found != nullptr ? static_cast<int>(found - kUnits) + 1 : 0;
}

// The positive number's code: the count of its integer's significant
// digits in four bytes, highest first, the digits, the fraction's digits
// but its trailing zeros, and a zero byte, which ranks a shorter fraction
// before a longer one that starts with it.
void AppendMagnitude(std::string_view significant, std::string_view fraction, std::string& key) {
  const auto count = static_cast<std::uint32_t>(significant.size());
  for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<char>(count >> shift));
  key.append(significant);
  key.append(fraction);
  key.push_back('\0');
}

}  // namespace

// A code's first byte is 01 for a negative number, 02 for zero (-0 too) and
// 03 for a positive one, whose magnitude follows; a negative number's
// magnitude is complemented, which turns its order round. For -h, a byte
// 80 + the unit's order (negated for a negative number) comes first.
void AppendNumberCode(std::string_view text, KeyKind kind, const NumberFormat& format,
                      std::string& key) {
  const Number number = Parse(text, format);
  std::string significant;
  significant.reserve(number.integer.size());
  for (const char c : number.integer) {
    if (IsDigit(c) && (c != '0' || !significant.empty())) significant.push_back(c);
  }
  std::string_view fraction = number.fraction;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  const bool zero = significant.empty() && fraction.empty();
  if (kind == KeyKind::kHumanNumeric) {
    const int order = zero ? 0 : UnitOrder(number.unit);
    key.push_back(static_cast<char>(0x80 + (number.negative ? -order : order)));
  }
  if (zero) {
    key.push_back('\x02');
    return;
  }
  key.push_back(number.negative ? '\x01' : '\x03');
  const std::size_t at = key.size();
  AppendMagnitude(significant, fraction, key);
  if (number.negative) {
    for (std::size_t k = at; k < key.size(); ++k) key[k] = static_cast<char>(~key[k]);
  }
}

int CompareNumbers(std::string_view first, std::string_view second, KeyKind kind,
                   const NumberFormat& format) {
  std::string a;
  std::string b;
  AppendNumberCode(first, kind, format, a);
  AppendNumberCode(second, kind, format, b);
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

NumberExtent NumberExtentOf(std::string_view text, KeyKind kind, const NumberFormat& format) {
  const Number number = Parse(text, format);
  if (!number.anyDigit) return {number.start, 0};
  std::size_t end = number.end;
  if (kind == KeyKind::kHumanNumeric && UnitOrder(number.unit) != 0) ++end;
  return {number.start, end - number.start};
}

}  // namespace vesmarin
