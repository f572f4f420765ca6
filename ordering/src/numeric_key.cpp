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

// Feeds the digits of a positive number's magnitude into its code, two a
// byte: each digit as its value + 1, so that the 0 after the last one ranks
// a shorter fraction before a longer one that starts with it.
class PackedDigits {
 public:
  explicit PackedDigits(std::string& key) : key_(key) {}
  void Put(unsigned nibble) {
    if (pending_ < 0) {
      pending_ = static_cast<int>(nibble);
      return;
    }
    key_.push_back(static_cast<char>((static_cast<unsigned>(pending_) << 4) | nibble));
    pending_ = -1;
  }
  void End() {
    Put(0);
    if (pending_ >= 0) Put(0);
  }

 private:
  std::string& key_;
  int pending_ = -1;
};

// The positive number's code: the count of its integer's significant digits
// (one byte below FF; else FF and the count in four bytes, highest first),
// then those digits and the fraction's but its trailing zeros, packed.
void AppendMagnitude(std::string_view integer, std::size_t count, std::string_view fraction,
                     std::string& key) {
  if (count < 0xFF) {
    key.push_back(static_cast<char>(count));
  } else {
    key.push_back('\xff');
    const auto wide = static_cast<std::uint32_t>(count);
    for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<char>(wide >> shift));
  }
  PackedDigits digits(key);
  bool started = false;
  for (const char c : integer) {
    if (!IsDigit(c) || (c == '0' && !started)) continue;
    started = true;
    digits.Put(static_cast<unsigned>(c - '0') + 1);
  }
  for (const char c : fraction) digits.Put(static_cast<unsigned>(c - '0') + 1);
  digits.End();
}

}  // namespace

// A code's first byte is 01 for a negative number, 02 for zero (-0 too) and
// 03 for a positive one, whose magnitude follows; a negative number's
// magnitude is complemented, which turns its order round. For -h, a byte
// 80 + the unit's order (negated for a negative number) comes first.
void AppendNumberCode(std::string_view text, KeyKind kind, const NumberFormat& format,
                      std::string& key) {
  const Number number = Parse(text, format);
  std::size_t count = 0;
  for (const char c : number.integer) {
    if (IsDigit(c) && (c != '0' || count > 0)) ++count;
  }
  std::string_view fraction = number.fraction;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  const bool zero = count == 0 && fraction.empty();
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
  AppendMagnitude(number.integer, count, fraction, key);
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
