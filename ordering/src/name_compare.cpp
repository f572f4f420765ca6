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

constexpr std::int32_t kMaxNumber = 2147483647;

constexpr bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

constexpr unsigned char Upper(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20) : byte;
}

std::size_t FindDigit(std::string_view name, std::size_t from) noexcept {
  while (from < name.size() && !IsDigit(name[from])) ++from;
  return from;
}

struct DigitRun {
  std::size_t end;  // one past the run's last digit
  std::int32_t value;
};

// Reads the digit run that starts at `begin` (the empty run at the name's end
// has the value 0). The value stops growing once it is too large; the rest of
// the run is only scanned, for the message.
DigitRun ReadDigitRun(std::string_view name, std::size_t begin) {
  std::size_t end = begin;
  std::int64_t value = 0;
  while (end < name.size() && IsDigit(name[end])) {
    if (value <= kMaxNumber) value = value * 10 + (name[end] - '0');
    ++end;
  }
  if (value > kMaxNumber) {
    throw EConvertError("'" + std::string(name.substr(begin, end - begin)) +
                        "' is not a valid integer value");
  }
  return {end, static_cast<std::int32_t>(value)};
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
  number = run.value;
  suffix = UpperCase(name.substr(run.end));
}

int CompareNames(std::string_view first, std::string_view second) {
  // The prefixes, in step, up to the first byte that decides or the end of
  // either prefix.
  std::size_t k = 0;
  int order = 0;
  for (;; ++k) {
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
  // Even when the prefixes decide, both numbers must convert.
  const DigitRun firstRun = ReadDigitRun(first, FindDigit(first, k));
  const DigitRun secondRun = ReadDigitRun(second, FindDigit(second, k));
  if (order != 0) return order;
  if (firstRun.value != secondRun.value) return firstRun.value < secondRun.value ? -1 : 1;
  return CompareUpper(first.substr(firstRun.end), second.substr(secondRun.end));
}

int CustomCompare(const TStringList& list, int index1, int index2) {
  const std::string& first = list.Get(index1);
  // The first name is split before the second is read.
  if (!list.IsValidIndex(index2)) ReadDigitRun(first, FindDigit(first, 0));
  return CompareNames(first, list.Get(index2));
}

}  // namespace vesmarin
