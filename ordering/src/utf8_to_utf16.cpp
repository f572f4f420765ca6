#include "utf8_to_utf16.h"

#include <cstdint>

namespace vesmarin::detail {

std::size_t Utf8ToUtf16(std::string_view utf8, char16_t* out) noexcept {
  constexpr char16_t kReplacement = 0xFFFD;
  const std::size_t size = utf8.size();
  std::size_t k = 0;
  std::size_t written = 0;
  while (k < size) {
    const auto lead = static_cast<std::uint8_t>(utf8[k++]);
    if (lead < 0x80) {
      out[written++] = lead;
      continue;
    }
    // How many continuation bytes follow the lead byte, and the range the
    // first of them must lie in: narrower after E0, ED, F0 and F4, which
    // would otherwise allow overlong forms, surrogates or values above
    // U+10FFFF.
    int count = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      count = 1;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      count = 2;
      code = lead & 0x0Fu;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      count = 3;
      code = lead & 0x07u;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out[written++] = kReplacement;  // 80 to C1, F5 to FF start nothing
      continue;
    }
    for (; count > 0 && k < size; --count, ++k) {
      const auto next = static_cast<std::uint8_t>(utf8[k]);
      if (next < low || next > high) break;
      code = code << 6 | (next & 0x3Fu);
      low = 0x80;
      high = 0xBF;
    }
    if (count > 0) {
      // Cut short: the bytes read so far are one subpart; the byte that
      // broke the sequence is read again as a start.
      out[written++] = kReplacement;
    } else if (code < 0x10000) {
      out[written++] = static_cast<char16_t>(code);
    } else {
      code -= 0x10000;
      out[written++] = static_cast<char16_t>(0xD800 + (code >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
  }
  return written;
}

}  // namespace vesmarin::detail
