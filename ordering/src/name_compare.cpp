// The custom order of names.
//
// A name is cut at its first digit run into (prefix, number, suffix), and two
// names rank by prefix, then number, then suffix:
//  - prefix and suffix compare as upper-cased bytes, each byte unsigned; only
//    a-z are upper-cased, so 0x5B-0x60 sort after the letters and 0x80-0xFF
//    are never folded; a text that is a leading part of the other orders first;
//  - the number is the run's value, leading zeros ignored; a name without
//    digits is all prefix, with number 0 and an empty suffix;
//  - later digit runs are plain suffix text: A1.10 orders before A1.9;
//  - a value above 2147483647 is an error naming the whole run as it stands;
//    the first name is checked before the second.
// CompareNames walks both names in step and never builds the pieces, but it
// reads every first digit run in full, so its results and errors are those of
// comparing the SplitName pieces.
#include "vesmarin/name_compare.h"

#include <cstddef>

#include "vesmarin/exceptions.h"
#include "vesmarin/string_list.h"

namespace vesmarin {
namespace {

constexpr bool IsDigit(char c) noexcept {
  return static_cast<unsigned char>(c - '0') < 10;
}

std::size_t FindDigit(std::string_view name, std::size_t k) noexcept {
  while (k < name.size() && !IsDigit(name[k])) ++k;
  return k;
}

// A value above 2147483647 has at least ten significant digits.
constexpr std::size_t kLongestNumber = 10;

constexpr unsigned char Upper(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20) : byte;
}

// A digit run without its leading zeros; the empty run has the value 0.
// Values compare by length first, then digit by digit.
struct DigitRun {
  std::string_view significant;
  std::size_t end;  // one past the run's last digit, in the name
};

[[noreturn, gnu::noinline]] void ThrowConvertError(std::string_view run) {
  throw EConvertError("'" + std::string(run) + "' is not a valid integer value");
}

// Throws EConvertError naming the whole run [begin, end) when the value of its
// significant digits [digits, end) is above 2147483647.
inline void CheckNumber(std::string_view name, std::size_t begin, std::size_t digits,
                        std::size_t end) {
  if (end - digits >= kLongestNumber &&
      (end - digits > kLongestNumber || name.substr(digits, end - digits) > "2147483647")) {
    ThrowConvertError(name.substr(begin, end - begin));
  }
}

// Reads the digit run that starts at `begin` and checks its value.
[[gnu::always_inline]] inline DigitRun ReadDigitRun(std::string_view name, std::size_t begin) {
  std::size_t digits = begin;
  while (digits < name.size() && name[digits] == '0') ++digits;
  std::size_t end = digits;
  while (end < name.size() && IsDigit(name[end])) ++end;
  CheckNumber(name, begin, digits, end);
  return {name.substr(digits, end - digits), end};
}

std::int32_t Value(std::string_view significant) noexcept {
  std::int32_t value = 0;
  for (const char digit : significant) value = value * 10 + (digit - '0');
  return value;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text.size(), '\0');
  for (std::size_t k = 0; k < text.size(); ++k) upper[k] = static_cast<char>(Upper(text[k]));
  return upper;
}

// Upper-cased byte order of the two texts.
int CompareUpper(std::string_view first, std::string_view second) noexcept {
  const std::size_t common = first.size() < second.size() ? first.size() : second.size();
  for (std::size_t k = 0; k < common; ++k) {
    if (first[k] == second[k]) continue;
    const unsigned char a = Upper(first[k]);
    const unsigned char b = Upper(second[k]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (first.size() == second.size()) return 0;
  return first.size() < second.size() ? -1 : 1;
}

}  // namespace

void SplitName(std::string_view name, std::string& prefix, std::int32_t& number,
               std::string& suffix) {
  const std::size_t digit = FindDigit(name, 0);
  const DigitRun run = ReadDigitRun(name, digit);
  prefix = UpperCase(name.substr(0, digit));
  number = Value(run.significant);
  suffix = UpperCase(name.substr(run.end));
}

int CompareNames(std::string_view first, std::string_view second) {
  // The prefixes, in step, up to the first byte that decides or the end of
  // either prefix. Equal bytes need no folding.
  const std::size_t common = first.size() < second.size() ? first.size() : second.size();
  std::size_t k = 0;
  int order = 0;
  for (;; ++k) {
    while (k < common && first[k] == second[k] && !IsDigit(first[k])) ++k;
    const bool firstEnds = k == first.size() || IsDigit(first[k]);
    const bool secondEnds = k == second.size() || IsDigit(second[k]);
    if (firstEnds || secondEnds) {
      if (firstEnds != secondEnds) order = firstEnds ? -1 : 1;
      break;
    }
    const unsigned char a = Upper(first[k]);
    const unsigned char b = Upper(second[k]);
    if (a != b) {
      order = a < b ? -1 : 1;
      break;
    }
  }
  if (order != 0) {
    // Even when the prefixes decide, both numbers must convert; fewer than
    // ten bytes after k cannot hold a number too large.
    if (first.size() - k >= kLongestNumber) ReadDigitRun(first, FindDigit(first, k));
    if (second.size() - k >= kLongestNumber) ReadDigitRun(second, FindDigit(second, k));
    return order;
  }
  // Both digit runs start at k: past their leading zeros, walk them in step,
  // keeping the first digit that differs, to the end of both.
  std::size_t i = k, j = k;
  while (i < first.size() && first[i] == '0') ++i;
  while (j < second.size() && second[j] == '0') ++j;
  const std::size_t firstDigits = i, secondDigits = j;
  int digits = 0;
  for (; i < first.size() && j < second.size() && IsDigit(first[i]) && IsDigit(second[j]);
       ++i, ++j) {
    if (digits == 0 && first[i] != second[j]) digits = first[i] < second[j] ? -1 : 1;
  }
  while (i < first.size() && IsDigit(first[i])) ++i;
  while (j < second.size() && IsDigit(second[j])) ++j;
  CheckNumber(first, k, firstDigits, i);
  CheckNumber(second, k, secondDigits, j);
  if (i - firstDigits != j - secondDigits) return i - firstDigits < j - secondDigits ? -1 : 1;
  if (digits != 0) return digits;
  return CompareUpper(first.substr(i), second.substr(j));
}

int CustomCompare(const TStringList& list, int index1, int index2) {
  const std::string& first = list.Get(index1);
  // The first name is split before the second is read.
  if (!list.IsValidIndex(index2)) ReadDigitRun(first, FindDigit(first, 0));
  return CompareNames(first, list.Get(index2));
}

}  // namespace vesmarin
