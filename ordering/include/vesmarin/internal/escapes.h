// The pieces that quoting a value shares, as GNU's quotearg writes them:
// whole UTF-8 characters kept, other bytes escaped. vesmarin/quoted_value.h
// and the tool's quoting of file names are made of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesmarin::internal {

// The length of the well-formed UTF-8 sequence of two bytes or more at the
// start of `text`, or 0 when it starts with none (an ASCII byte, a lone
// continuation byte, an overlong form, a surrogate, a code point above
// U+10FFFF, a cut sequence).
std::size_t Utf8SequenceLength(std::string_view text);

// Appends `byte` escaped: \a to \r by their letters, any other as \ and
// three octal digits.
void AppendEscaped(std::string& out, std::uint8_t byte);

}  // namespace vesmarin::internal
