// How the in-place walk works: CompareNames walks both names in step and
// never builds the pieces, but it reads every first digit run in full, so its
// results and errors are those of comparing the SplitName pieces. Prefixes are
// walked eight bytes at a time until a word holds a digit or differs.
#include "vesmarin/name_compare.h"

#include <cstddef>

#include "byte_rules.h"
#include "name_compare_internals.h"
#include "vesmarin/exceptions.h"

namespace vesmarin {
namespace {

using detail::CompareUpper;
using detail::FindDigit;
using detail::IsDigit;
using detail::kLongestNumber;
using detail::Overflows;
using detail::RunAt;
using detail::RunBounds;
using detail::Upper;
using detail::Value;

// A digit run without its leading zeros; the empty run has the value 0.
// Values compare by length first, then digit by digit.
struct DigitRun {
  std::string_view significant;
  std::size_t end;  // one past the run's last digit, in the name
};

[[noreturn, gnu::noinline]] void ThrowConvertError(std::string_view run) {
  throw EConvertError::OfRun(run);
}

// Throws EConvertError naming the whole run [begin, end) when the value of its
// significant digits [digits, end) is above 2147483647.
inline void CheckNumber(std::string_view name, std::size_t begin, std::size_t digits,
                        std::size_t end) {
  if (Overflows(name, digits, end)) ThrowConvertError(name.substr(begin, end - begin));
}

// Reads the digit run that starts at `begin` and checks its value.
[[gnu::always_inline]] inline DigitRun ReadDigitRun(std::string_view name, std::size_t begin) {
  const RunBounds run = RunAt(name, begin);
  CheckNumber(name, run.begin, run.digits, run.end);
  return {name.substr(run.digits, run.end - run.digits), run.end};
}

std::string UpperCase(std::string_view text) {
  std::string upper(text.size(), '\0');
  for (std::size_t k = 0; k < text.size(); ++k) upper[k] = static_cast<char>(Upper(text[k]));
  return upper;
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

namespace detail {

bool NumberOverflows(std::string_view name) noexcept {
  const RunBounds run = RunAt(name, FindDigit(name, 0));
  return Overflows(name, run.digits, run.end);
}

EConvertError ConvertError(std::string_view name) {
  const RunBounds run = RunAt(name, FindDigit(name, 0));
  return EConvertError::OfRun(name.substr(run.begin, run.end - run.begin));
}

template <NumberLimit kLimit>
int CompareNamesFrom(std::string_view first, std::string_view second, std::size_t skip) {
  constexpr bool kChecked = kLimit == NumberLimit::kInt32;
  // The prefixes, in step, up to the first byte that decides or the end of
  // either prefix. Equal bytes need no folding.
  const std::size_t common = first.size() < second.size() ? first.size() : second.size();
  // Whole words first, up to one that holds a digit (a prefix ends there).
  const WordWalk walk = WalkUpperWords<true>(first, second, skip, common);
  std::size_t k = walk.at;
  int order = walk.order;
  for (; order == 0; ++k) {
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
    if constexpr (kChecked) {
      if (first.size() - k >= kLongestNumber) ReadDigitRun(first, FindDigit(first, k));
      if (second.size() - k >= kLongestNumber) ReadDigitRun(second, FindDigit(second, k));
    }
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
  if constexpr (kChecked) {
    CheckNumber(first, k, firstDigits, i);
    CheckNumber(second, k, secondDigits, j);
  }
  if (i - firstDigits != j - secondDigits) return i - firstDigits < j - secondDigits ? -1 : 1;
  if (digits != 0) return digits;
  return CompareUpper(first.substr(i), second.substr(j));
}

template int CompareNamesFrom<NumberLimit::kInt32>(std::string_view, std::string_view, std::size_t);
template int CompareNamesFrom<NumberLimit::kAnyLength>(std::string_view, std::string_view,
                                                       std::size_t);

}  // namespace detail

int CompareNames(std::string_view first, std::string_view second) {
  return detail::CompareNamesFrom(first, second, 0);
}

int CompareNames(std::string_view first, std::string_view second, NumberLimit limit) {
  if (limit == NumberLimit::kAnyLength) {
    return detail::CompareNamesFrom<NumberLimit::kAnyLength>(first, second, 0);
  }
  return detail::CompareNamesFrom(first, second, 0);
}

}  // namespace vesmarin
