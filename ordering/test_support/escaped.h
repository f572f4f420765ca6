// Names as a failure message shows them: printable ASCII as it stands, every
// other byte as \xHH, and a long name cut short, so that a failure on a
// megabyte name prints a line, not the megabyte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesmarin::testing {

// How many bytes of a text Escaped shows.
inline constexpr std::size_t kEscapedBytes = 200;

// The bytes of `text` with everything outside printable ASCII (and the
// backslash) as \xHH, cut after kEscapedBytes with the whole length said.
inline std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t k = 0; k < text.size() && k < kEscapedBytes; ++k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  if (text.size() > kEscapedBytes) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// Escaped(text) in double quotes.
inline std::string Quoted(std::string_view text) {
  return std::string(1, '"').append(Escaped(text)).append(1, '"');
}

}  // namespace vesmarin::testing
