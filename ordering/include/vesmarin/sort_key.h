// Sort keys: a name's order as bytes, for programs that sort bytes (a
// database's index, `LC_ALL=C sort`, a key-value store). Two keys compared
// byte by byte, unsigned, a key that is a leading part of the other first
// (memcmp over the shorter length, then the shorter first), rank as the two
// names rank in the order they were made for, equal exactly when the names
// compare equal. Names that compare equal have equal keys, so a key carries
// no tie order: a sort by key, then by the input position, gives the order
// of a stable sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesmarin {

class Collation;

// The format of the natural order's keys, written down byte by byte in
// docs/sort-key.md. Keys of one format stay the same in every release; a
// change of the bytes would be a new format number.
inline constexpr int kNaturalKeyFormat = 1;

// The natural order's key of `name` (format 1): ranks as CompareNames(a, b,
// NumberLimit::kAnyLength) does, for names of any length holding any bytes
// and first numbers of any length. A number above 2147483647 is keyed by its
// value like any other; CheckNaturalNumber is the strict check, apart.
std::string NaturalSortKey(std::string_view name);

// The same key written to `out`, which has room for `room` bytes: returns the
// key's length, and writes it only when that length is at most `room`. A room
// of NaturalSortKeyBound(name.size()) is always enough.
std::size_t NaturalSortKey(std::string_view name, std::uint8_t* out, std::size_t room) noexcept;

// The longest key of a name of `length` bytes; SIZE_MAX where that length
// does not fit a size_t (a bound no allocation can meet, never a small one).
constexpr std::size_t NaturalSortKeyBound(std::size_t length) noexcept {
  constexpr std::size_t kMost = static_cast<std::size_t>(-1);
  return length > (kMost - 10) / 2 ? kMost : 2 * length + 10;
}

// The strict rule of the natural order: throws EConvertError, with the message
// CompareNames gives ("'RUN' is not a valid integer value"), when the first
// number of `name` is above 2147483647.
void CheckNaturalNumber(std::string_view name);

// Whether the first number of `name` fits the strict rule (it is at most
// 2147483647, or there is none): CheckNaturalNumber without the error.
bool NaturalNumberFits(std::string_view name) noexcept;

// The collation's key of `name`: Collation::SortKey made whole, its final
// zero byte included. Such a key holds for the collation's Version() only.
// Throws Exception when no key can be made.
std::string CollationSortKey(const Collation& collation, std::string_view name);

}  // namespace vesmarin
