/*
 * Measures the escaped key and writes it in separate passes, whose tests for escaped bytes must
 * agree.
 */
#include "terminated_key.h"

#include <algorithm>

namespace vesmarin::detail {

std::size_t TerminatedKeyLength(std::span<const std::uint8_t> key) noexcept {
  // For 05 00 01 this gives 3 + 2 + 1 = 6 bytes: 05 01 01 01 02 00.
  const auto escaped = std::count_if(key.begin(), key.end(), [](std::uint8_t b) { return b <= 1; });
  return key.size() + static_cast<std::size_t>(escaped) + 1;
}

void WriteTerminatedKey(std::span<const std::uint8_t> key, std::uint8_t* out) noexcept {
  for (const std::uint8_t b : key) {
    if (b <= 1) {
      *out++ = 1;
      *out++ = static_cast<std::uint8_t>(b + 1);
    } else {
      *out++ = b;
    }
  }
  *out = 0;
}

}  // namespace vesmarin::detail
