/*
 * Ranks two names piece by piece, prefix, then number, then suffix, and the first unequal piece
 * decides. One comparison takes its pieces from SplitName with a 32-bit number; the other cuts the
 * names here and keeps the digits as text, so a long run cannot overflow.
 */
#include "split_compare.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "vesmarin/name_compare.h"

namespace vesmarin::testing {
namespace {

// Unsigned byte order; a leading part orders first.
int CompareText(const std::string& first, const std::string& second) {
  const int order = std::string_view(first).compare(second);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

struct Pieces {
  std::string prefix;
  std::string digits;  // without leading zeros
  std::string suffix;
};

// Only ASCII letters change, whatever the locale; bytes of 0x80 and above stay as they are.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

Pieces Cut(std::string_view name) {
  const std::size_t begin = std::min(name.find_first_of("0123456789"), name.size());
  const std::size_t end = std::min(name.find_first_not_of("0123456789", begin), name.size());
  std::string_view run = name.substr(begin, end - begin);
  // a007b gives A, 7 and B; a run of zeros alone becomes empty, so a0 ties with a.
  run.remove_prefix(std::min(run.find_first_not_of('0'), run.size()));
  return {Upper(name.substr(0, begin)), std::string(run), Upper(name.substr(end))};
}

}  // namespace

int CompareBySignificantDigits(std::string_view first, std::string_view second) {
  const Pieces a = Cut(first);
  const Pieces b = Cut(second);
  if (const int order = CompareText(a.prefix, b.prefix); order != 0) return order;
  // Without leading zeros the longer run is the larger number: 9 ranks before 10, though not as
  // text.
  if (a.digits.size() != b.digits.size()) return a.digits.size() < b.digits.size() ? -1 : 1;
  if (const int order = CompareText(a.digits, b.digits); order != 0) return order;
  return CompareText(a.suffix, b.suffix);
}

int CompareBySplit(std::string_view first, std::string_view second) {
  std::string prefix1, suffix1, prefix2, suffix2;
  std::int32_t number1 = 0, number2 = 0;
  SplitName(first, prefix1, number1, suffix1);
  SplitName(second, prefix2, number2, suffix2);
  if (const int order = CompareText(prefix1, prefix2); order != 0) return order;
  if (number1 != number2) return number1 < number2 ? -1 : 1;
  return CompareText(suffix1, suffix2);
}

}  // namespace vesmarin::testing
