/*
 * Turns a byte string into single-quoted text where ASCII control characters and bytes outside
 * well-formed UTF-8 become backslash escapes. QuotedValue walks the value once, copying whole the
 * sequences Utf8SequenceLength accepts and passing rejected bytes to AppendEscaped one at a time.
 */
#include "vesmarin/quoted_value.h"

#include <cstdint>

#include "vesmarin/internal/escapes.h"

namespace vesmarin {
namespace internal {

// Gives 0 for an ill-formed or cut-off sequence; `text` must not be empty, as its first byte is
// read unchecked.
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xbf;  // the second byte's range
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // Narrower second-byte ranges shut out overlong forms, surrogates (0xed) and code points above
    // U+10FFFF (0xf4).
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xbf) return 0;
  }
  return length;
}

void AppendEscaped(std::string& out, std::uint8_t byte) {
  static constexpr char kLetters[] = "abtnvfr";  // \a (7) to \r (13)
  out += '\\';
  if (byte >= 7 && byte <= 13) {
    out += kLetters[byte - 7];
    return;
  }
  // Always three octal digits, so a digit that follows cannot join the escape: 0x1b gives \033.
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace internal

using internal::AppendEscaped;
using internal::Utf8SequenceLength;

std::string QuotedValue(std::string_view value, std::size_t shown) {
  std::string out = "'";
  std::size_t at = 0;
  while (at < value.size() && at < shown) {
    const auto byte = static_cast<std::uint8_t>(value[at]);
    if (byte >= 0x80) {
      const std::size_t length = Utf8SequenceLength(value.substr(at));
      // `shown` counts bytes of the value, not of the output: with 4, a two-byte character at 3 is
      // left out.
      if (length > 0 && at + length > shown) break;  // a character that does not fit whole
      if (length > 0) {
        out.append(value.substr(at, length));
        at += length;
        continue;
      }
      AppendEscaped(out, byte);
    } else if (byte < 0x20 || byte == 0x7f) {
      AppendEscaped(out, byte);
    } else {
      if (byte == '\\' || byte == '\'') out += '\\';
      out += static_cast<char>(byte);
    }
    ++at;
  }
  if (at == value.size()) return out + "'";
  return out + "...' (" + std::to_string(value.size()) + " bytes)";
}

}  // namespace vesmarin
