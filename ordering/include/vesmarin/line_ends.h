// The line ends of a text, the rule of the string list, the window's memo and
// vesmarin-sort alike: CR LF, a lone CR and a lone LF each end a line; the
// last line ends at the end of the text, with or without a line end, and a
// line end at the very end adds no empty line.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "vesmarin/internal/swar.h"

namespace vesmarin {

// What a NUL byte is to a text split into lines.
enum class NulRule {
  kInLine,    // a byte like any other
  kEndsText,  // the text ends before its first NUL
};

// The first CR or LF at or after `pos`, or the end of `text`; eight bytes at
// a time, a word being passed over when none of its bytes lies in 0x0A-0x0D.
inline std::size_t FindLineEnd(std::string_view text, std::size_t pos) noexcept {
  const char* const data = text.data();
  const std::size_t size = text.size();
  for (; pos + 8 <= size; pos += 8) {
    if (internal::swar::BytesBetween(internal::swar::LoadWord(data + pos), 0x09, 0x0E) != 0) break;
  }
  while (pos < size && data[pos] != '\n' && data[pos] != '\r') ++pos;
  return pos;
}

// Calls line(begin, end, ended) for every line of `text` in turn: its bytes
// are [begin, end), and `ended` tells whether a line end follows them.
template <class Line>
void ForEachLine(std::string_view text, NulRule nul, const Line& line) {
  if (nul == NulRule::kEndsText && !text.empty()) {
    if (const void* at = std::memchr(text.data(), '\0', text.size())) {
      text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(at) - text.data()));
    }
  }
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t begin = pos;
    pos = FindLineEnd(text, pos);
    line(begin, pos, pos < size);
    if (pos < size && data[pos] == '\r') ++pos;
    if (pos < size && data[pos] == '\n') ++pos;
  }
}

}  // namespace vesmarin
