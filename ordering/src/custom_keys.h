// Sort keys of the custom order: the first bytes of a name's pieces packed
// into words, so that most comparisons are one or two word comparisons. Where
// the words cannot decide, the names themselves are compared.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "custom_order.h"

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
//  - `suffixHead`: the first 8 bytes of the suffix, highest first.
struct CustomKey {
  Packed head;
  std::uint64_t suffixHead;
  std::uint32_t index;  // the name's position in the input
  std::uint32_t kind;   // kLongPrefix, kByName, kOverflow
};

inline constexpr std::uint32_t kLongPrefix = 1;
// A zero byte among the prefix's first 12 bytes, or a number that does not
// convert: the packed words cannot be trusted, the names are compared.
inline constexpr std::uint32_t kByName = 2;
inline constexpr std::uint32_t kOverflow = 4;

CustomKey MakeCustomKey(std::string_view name, std::uint32_t index, std::size_t skip) noexcept;

// How many of the first `limit` bytes of `name` hold no digit and equal those
// of `model` once upper-cased (`limit` at most the model's digit-free start).
std::size_t SharedPrefix(std::string_view name, std::string_view model, std::size_t limit) noexcept;

// Ranks the names of two keys as CompareNames does; `names` are the names the
// keys were made of, with `skip` as given to MakeCustomKey.
inline int CompareCustomKeys(const CustomKey& first, const CustomKey& second,
                             std::span<const std::string_view> names, std::size_t skip) {
  if (((first.kind | second.kind) & kByName) == 0) {
    if (first.head != second.head) return first.head < second.head ? -1 : 1;
    // Equal heads of short prefixes: equal prefixes and numbers.
    if ((first.kind & kLongPrefix) == 0 && first.suffixHead != second.suffixHead) {
      return first.suffixHead < second.suffixHead ? -1 : 1;
    }
  }
  return CompareNamesFrom(names[first.index], names[second.index], skip);
}

}  // namespace vesmarin::detail
