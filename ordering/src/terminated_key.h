// A system's sort key rewritten so that its only zero byte ends it, as
// Collation::SortKey promises: Windows keys may hold zero bytes inside.
// Each byte 00 becomes 01 01, each 01 becomes 01 02, the others stay as they
// are, and a 00 ends the key. The codes rank as the bytes they stand for and
// none starts another, so two rewritten keys compared byte by byte rank as
// the keys they came from (a key that starts another first), and the final
// zero, below every code, ends the comparison within the shorter key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vesmarin::detail {

// The length of `key` rewritten, its final zero included.
std::size_t TerminatedKeyLength(std::span<const std::uint8_t> key) noexcept;

// Writes `key` rewritten to `out`, which has room for TerminatedKeyLength(key)
// bytes.
void WriteTerminatedKey(std::span<const std::uint8_t> key, std::uint8_t* out) noexcept;

}  // namespace vesmarin::detail
