// The byte rules of the natural order, written once for the in-place
// comparison and for the sort keys: which bytes are digits, how a byte is
// upper-cased, how upper-cased texts compare, and where a first number lies
// and when it is too large. Eight bytes are handled at a time where a long
// text is walked (swar.h).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "vesmarin/internal/swar.h"

namespace vesmarin::detail {

using internal::swar::BytesBetween;
using internal::swar::kOnes;
using internal::swar::LoadWord;

// The ASCII digits 0x30-0x39; no other byte is a digit.
constexpr bool IsDigit(char c) noexcept {
  return static_cast<unsigned char>(c - '0') < 10;
}

// a-z become A-Z; every other byte, 0x80-0xFF included, stays.
constexpr unsigned char Upper(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20) : byte;
}

// The first digit at or after `k`, or the end of `name`.
inline std::size_t FindDigit(std::string_view name, std::size_t k) noexcept {
  while (k < name.size() && !IsDigit(name[k])) ++k;
  return k;
}

// ---- Numbers ----

// The largest first number without NumberLimit::kAnyLength, and its digits.
inline constexpr std::int32_t kLargestNumber = std::numeric_limits<std::int32_t>::max();
inline constexpr std::string_view kLargestNumberDigits = "2147483647";
// A value above kLargestNumber has at least this many significant digits.
inline constexpr std::size_t kLongestNumber = kLargestNumberDigits.size();

// A digit run [begin, end) and where its significant digits (those after its
// leading zeros) start.
struct RunBounds {
  std::size_t begin;
  std::size_t digits;
  std::size_t end;
};

// The digit run that starts at `begin` (empty when no digit is there).
inline RunBounds RunAt(std::string_view name, std::size_t begin) noexcept {
  RunBounds run{begin, begin, 0};
  while (run.digits < name.size() && name[run.digits] == '0') ++run.digits;
  run.end = run.digits;
  while (run.end < name.size() && IsDigit(name[run.end])) ++run.end;
  return run;
}

// Whether significant digits [digits, end) of `name` are a value above
// kLargestNumber.
inline bool Overflows(std::string_view name, std::size_t digits, std::size_t end) noexcept {
  return end - digits >= kLongestNumber &&
         (end - digits > kLongestNumber ||
          name.substr(digits, end - digits) > kLargestNumberDigits);
}

// The value of significant digits that do not overflow; the empty run is 0.
constexpr std::int32_t Value(std::string_view significant) noexcept {
  std::int32_t value = 0;
  for (const char digit : significant) value = value * 10 + (digit - '0');
  return value;
}
static_assert(Value(kLargestNumberDigits) == kLargestNumber);

// ---- Eight bytes at a time ----

constexpr std::uint64_t DigitBytes(std::uint64_t word) noexcept {
  return BytesBetween(word, '0' - 1, '9' + 1);
}

// Every a-z byte of `word` upper-cased at once.
constexpr std::uint64_t UpperWord(std::uint64_t word) noexcept {
  return word - (BytesBetween(word, 'a' - 1, 'z' + 1) >> 2);
}

// The sign of the first byte that differs between two unequal words, the
// first byte being the lowest.
inline int CompareFirstDifference(std::uint64_t a, std::uint64_t b) noexcept {
  const int shift = std::countr_zero(a ^ b) & ~7;
  return ((a >> shift) & 0xFF) < ((b >> shift) & 0xFF) ? -1 : 1;
}

// Where two texts' words stop being equal once upper-cased: walks eight
// bytes at a time from `k` while a whole word lies below `stop`, and, with
// kStopAtDigit, stops before a word that holds a digit in either text.
// `order` is the sign of the first upper-cased byte that differs in the word
// at `at`, or 0 when the walk stopped for another reason.
struct WordWalk {
  std::size_t at;
  int order;
};

template <bool kStopAtDigit>
inline WordWalk WalkUpperWords(std::string_view first, std::string_view second, std::size_t k,
                               std::size_t stop) noexcept {
  for (; k + 8 <= stop; k += 8) {
    const std::uint64_t a = LoadWord(first.data() + k);
    const std::uint64_t b = LoadWord(second.data() + k);
    if constexpr (kStopAtDigit) {
      if ((DigitBytes(a) | DigitBytes(b)) != 0) break;
    }
    if (a == b) continue;
    const std::uint64_t upperA = UpperWord(a);
    const std::uint64_t upperB = UpperWord(b);
    if (upperA != upperB) return {k, CompareFirstDifference(upperA, upperB)};
  }
  return {k, 0};
}

// Upper-cased byte order of two texts; a text that is a leading part of the
// other orders first.
inline int CompareUpper(std::string_view first, std::string_view second) noexcept {
  const std::size_t common = first.size() < second.size() ? first.size() : second.size();
  const WordWalk walk = WalkUpperWords<false>(first, second, 0, common);
  if (walk.order != 0) return walk.order;
  for (std::size_t k = walk.at; k < common; ++k) {
    if (first[k] == second[k]) continue;
    const unsigned char a = Upper(first[k]);
    const unsigned char b = Upper(second[k]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (first.size() == second.size()) return 0;
  return first.size() < second.size() ? -1 : 1;
}

}  // namespace vesmarin::detail
