// Sort keys of the natural order: the first bytes of a name's pieces packed
// into words, so that most comparisons are one or two word comparisons. Where
// the words cannot decide, the names themselves are compared.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "name_compare_internals.h"

namespace vesmarin::detail {

// Sixteen bytes in two words, the first byte highest, so that the words
// compare as the bytes do from left to right.
struct Packed {
  std::uint64_t high;
  std::uint64_t low;

  auto operator<=>(const Packed&) const = default;
};

// One name's key, `skip` bytes into the name (bytes that every name shares):
// the upper-cased prefix, a zero byte, the count of the number's bytes and
// those bytes highest first (none for 0), and the upper-cased suffix, zeros
// after its end; of that string, bytes 0-15 in `head`, 16-18 in `tail`
// (byte 16 highest) and, as tail's lowest byte, kHeldWhole when the string
// ends before byte 19. Byte order over the whole string is the natural
// order: a prefix that is a leading part of another meets the other's byte,
// never zero, with its zero byte; a number of more bytes is larger; a suffix
// that is a leading part of another meets it with a zero after its end. So
// keys whose bytes differ rank as their names do, and two equal keys held
// whole are equal names; otherwise the names decide. (A key held whole may
// equal, in its 19 bytes, one that is not, whose name goes on.) A name with a zero
// byte among those its key holds keys by its name (kByName), so that no
// other zero byte can be taken for an end.
struct NaturalKey {
  Packed head;
  std::uint32_t tail;
  std::uint32_t index;  // the name's position in the input, and kByName
};
inline constexpr std::uint32_t kHeldWhole = 1;

// A zero byte among the name's bytes that the key holds, or a number above
// 2147483647 (an error, or a number of any length): the key cannot be
// trusted, the names themselves are compared.
inline constexpr std::uint32_t kByName = 0x80000000;
inline constexpr std::uint32_t kPosition = ~kByName;

// `overflow` is set when the name's number is above 2147483647.
NaturalKey MakeNaturalKey(std::string_view name, std::uint32_t index, std::size_t skip,
                          bool& overflow) noexcept;

// How many of the first `limit` bytes of `name` hold no digit and equal those
// of `model` once upper-cased (`limit` at most the model's digit-free start).
std::size_t SharedPrefix(std::string_view name, std::string_view model, std::size_t limit) noexcept;

// Ranks the names of two keys as CompareNames with `kLimit` does; `names` are
// the names the keys were made of, with `skip` as given to MakeNaturalKey.
template <NumberLimit kLimit = NumberLimit::kInt32>
inline int CompareNaturalKeys(const NaturalKey& first, const NaturalKey& second,
                              std::span<const std::string_view> names, std::size_t skip) {
  if (((first.index | second.index) & kByName) == 0) {
    if (first.head != second.head) return first.head < second.head ? -1 : 1;
    // The mark of a key held whole takes no part in the order.
    const std::uint32_t a = first.tail | kHeldWhole, b = second.tail | kHeldWhole;
    if (a != b) return a < b ? -1 : 1;
    if ((first.tail & second.tail & kHeldWhole) != 0) return 0;
  }
  return CompareNamesFrom<kLimit>(names[first.index & kPosition], names[second.index & kPosition],
                                  skip);
}

}  // namespace vesmarin::detail
