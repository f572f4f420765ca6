// UTF-8 names in UTF-16, for the system collation of a Windows build; bytes
// that are not UTF-8 read as U+FFFD, so that every name has a fixed place.
#pragma once

#include <cstddef>
#include <string_view>

namespace vesmarin::detail {

// Writes `utf8` in UTF-16 to `out`, which has room for utf8.size() units (no
// name takes more), and returns the number of units written. Each maximal
// subpart of an ill-formed sequence becomes one U+FFFD, as Unicode recommends:
// a byte that starts no sequence alone, or a lead byte with the continuation
// bytes after it that still fit a well-formed sequence. Overlong forms,
// surrogate code points (ED A0 to ED BF) and code points above U+10FFFF are
// ill-formed.
std::size_t Utf8ToUtf16(std::string_view utf8, char16_t* out) noexcept;

}  // namespace vesmarin::detail
