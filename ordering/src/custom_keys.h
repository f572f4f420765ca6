// Sort keys of the custom order: the first bytes of a name's pieces packed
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

// Sixteen upper-cased bytes, the first one highest, zeros after the text's
// end. Two texts whose packed words differ rank as the texts do: where the
// words first differ, either both hold a byte of their text, or one text has
// ended and the other holds a byte that is not zero, so the shorter one
// orders first either way. Equal words decide nothing.
struct Packed {
  std::uint64_t high;
  std::uint64_t low;

  auto operator<=>(const Packed&) const = default;
};

// One name's key, `skip` bytes into the name (bytes that every name shares):
//  - `head`: for a prefix of at most 11 bytes, the prefix, a zero byte and
//    the number's 4 bytes, highest first, so one comparison ranks prefix and
//    number together; for a longer prefix, its first 16 bytes. A short prefix
//    meets a byte of a long one where its zero byte stands, so the two kinds
//    never tie and rank as the prefixes do;
//  - `tail`: after a short prefix, the suffix's first 11 bytes, then its
//    length, 12 for any longer; after a long prefix, the prefix's bytes 16 to
//    26, then its length, 27 for any longer. The length's lowest bit is set
//    when the key does not hold the rest of the name: a suffix of 12 bytes or
//    more, or a long prefix of 28 bytes or more or followed by a number.
//    Equal keys without that bit are equal names; the bit takes no part in
//    the order.
struct CustomKey {
  Packed head;
  std::uint64_t tailHigh;  // tail bytes 0-7
  std::uint32_t tailLow;   // tail bytes 8-10 and the length byte
  std::uint32_t index;     // the name's position in the input, and kByName
};

// A zero byte among the prefix's first 12 bytes, or a number above 2147483647
// (an error, or a number of any length): the words cannot be trusted, the
// names themselves are compared.
inline constexpr std::uint32_t kByName = 0x80000000;
inline constexpr std::uint32_t kPosition = ~kByName;

// `overflow` is set when the name's number is above 2147483647.
CustomKey MakeCustomKey(std::string_view name, std::uint32_t index, std::size_t skip,
                        bool& overflow) noexcept;

// How many of the first `limit` bytes of `name` hold no digit and equal those
// of `model` once upper-cased (`limit` at most the model's digit-free start).
std::size_t SharedPrefix(std::string_view name, std::string_view model, std::size_t limit) noexcept;

// Ranks the names of two keys as CompareNames with `kLimit` does; `names` are
// the names the keys were made of, with `skip` as given to MakeCustomKey.
template <NumberLimit kLimit = NumberLimit::kInt32>
inline int CompareCustomKeys(const CustomKey& first, const CustomKey& second,
                             std::span<const std::string_view> names, std::size_t skip) {
  if (((first.index | second.index) & kByName) == 0) {
    if (first.head != second.head) return first.head < second.head ? -1 : 1;
    if (first.tailHigh != second.tailHigh) return first.tailHigh < second.tailHigh ? -1 : 1;
    const std::uint32_t a = first.tailLow & ~1u, b = second.tailLow & ~1u;
    if (a != b) return a < b ? -1 : 1;
    if (((first.tailLow | second.tailLow) & 1) == 0) return 0;  // both held whole
  }
  return CompareNamesFrom<kLimit>(names[first.index & kPosition], names[second.index & kPosition],
                                  skip);
}

}  // namespace vesmarin::detail
