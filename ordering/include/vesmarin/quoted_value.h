// A value a message repeats (a locale name, an option's argument), quoted so
// that the message stays one readable line whatever the value holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesmarin {

// The bytes of a long value a message shows before its length.
inline constexpr std::size_t kShownValueBytes = 64;

// `value` between apostrophes, as GNU's quotearg quotes in its locale style:
// a backslash or an apostrophe in it after a backslash, a control byte as
// \n, \t (and the other C escapes) or in octal (\033), and a byte that is not
// part of well-formed UTF-8 in octal too; well-formed UTF-8 stays as it is.
// A value of more than `shown` bytes is cut to its first `shown` bytes (never
// inside a character), "..." and its length: "'aaaa...' (100000 bytes)".
std::string QuotedValue(std::string_view value, std::size_t shown = kShownValueBytes);

}  // namespace vesmarin
