// Byte tests on eight bytes at a time in one 64-bit word (SWAR, "SIMD within
// a register"): the range test is hasbetween from Sean Eron Anderson's "Bit
// Twiddling Hacks". Public because the inline line
// scanner (line_ends.h) that the tool and the window call is built on them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace vesmarin::internal::swar {

// 0x01 in each of the eight bytes.
inline constexpr std::uint64_t kOnes = 0x0101010101010101;

// Eight bytes from `text`, the first one in the lowest byte.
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

}  // namespace vesmarin::internal::swar
