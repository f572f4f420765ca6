// The byte rules of the custom order, written once for the in-place
// comparison and for the sort keys: which bytes are digits, how a byte is
// upper-cased, how upper-cased texts compare, and the longest number that can
// still fit. Eight bytes are handled at a time where a long text is walked.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vesmarin::detail {

// The ASCII digits 0x30-0x39; no other byte is a digit.
constexpr bool IsDigit(char c) noexcept {
  return static_cast<unsigned char>(c - '0') < 10;
}

// a-z become A-Z; every other byte, 0x80-0xFF included, stays.
constexpr unsigned char Upper(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20) : byte;
}

// A value above 2147483647 has at least this many significant digits.
constexpr std::size_t kLongestNumber = 10;

// The first digit at or after `k`, or the end of `name`.
inline std::size_t FindDigit(std::string_view name, std::size_t k) noexcept {
  while (k < name.size() && !IsDigit(name[k])) ++k;
  return k;
}

// ---- Eight bytes at a time ----

constexpr std::uint64_t kOnes = 0x0101010101010101;

// Eight bytes of `text` from `at`, the first one in the lowest byte.
inline std::uint64_t LoadWord(const char* text) noexcept {
  std::uint64_t word;
  std::memcpy(&word, text, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// 0x80 in each byte of `word` that lies strictly between `low` and `high`
// (low < 128, high <= 128), 0 in the others; exact byte by byte, as no step
// carries into the next byte.
constexpr std::uint64_t BytesBetween(std::uint64_t word, unsigned low, unsigned high) noexcept {
  const std::uint64_t seven = word & kOnes * 127;
  return (kOnes * (127 + high) - seven) & ~word & (seven + kOnes * (127 - low)) & kOnes * 128;
}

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

// Upper-cased byte order of two texts; a text that is a leading part of the
// other orders first.
inline int CompareUpper(std::string_view first, std::string_view second) noexcept {
  const std::size_t common = first.size() < second.size() ? first.size() : second.size();
  std::size_t k = 0;
  for (; k + 8 <= common; k += 8) {
    const std::uint64_t a = LoadWord(first.data() + k);
    const std::uint64_t b = LoadWord(second.data() + k);
    if (a == b) continue;
    const std::uint64_t upperA = UpperWord(a);
    const std::uint64_t upperB = UpperWord(b);
    if (upperA != upperB) return CompareFirstDifference(upperA, upperB);
  }
  for (; k < common; ++k) {
    if (first[k] == second[k]) continue;
    const unsigned char a = Upper(first[k]);
    const unsigned char b = Upper(second[k]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (first.size() == second.size()) return 0;
  return first.size() < second.size() ? -1 : 1;
}

}  // namespace vesmarin::detail
