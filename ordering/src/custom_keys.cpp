/*
 * Packs a name into words whose integer order follows the order of its upper-cased bytes.
 * MakeCustomKey splits the name after `skip` into prefix, digit run and suffix, fills head and
 * tail from them, and marks the names whose words cannot be trusted. SharedPrefix measures how
 * many leading bytes a name has in common with a model.
 */
#include "custom_keys.h"

#include <algorithm>

#include "byte_rules.h"

namespace vesmarin::detail {
namespace {

// 11 prefix bytes, a zero byte and 4 number bytes fill the head's 16.
constexpr std::size_t kShortPrefix = 11;

// Sets byte `at` (0-15) of `packed`, which was zero.
void Put(Packed& packed, std::size_t at, unsigned char byte) noexcept {
  std::uint64_t& word = at < 8 ? packed.high : packed.low;
  // The byte is ORed in, so a position may be written only once.
  word |= std::uint64_t{byte} << (56 - 8 * (at % 8));
}

Packed Pack(std::string_view text) noexcept {
  Packed packed{0, 0};
  const std::size_t stop = std::min<std::size_t>(text.size(), 16);
  for (std::size_t k = 0; k < stop; ++k) Put(packed, k, Upper(text[k]));
  return packed;
}

}  // namespace

CustomKey MakeCustomKey(std::string_view name, std::uint32_t index, std::size_t skip,
                        bool& overflow) noexcept {
  const std::size_t prefixEnd = FindDigit(name, skip);
  const std::string_view prefix = name.substr(skip, prefixEnd - skip);
  const RunBounds run = RunAt(name, prefixEnd);
  const std::size_t k = run.end;
  const bool shortPrefix = prefix.size() <= kShortPrefix;
  const std::string_view tail =
      shortPrefix ? name.substr(k) : prefix.substr(std::min<std::size_t>(prefix.size(), 16));
  // "ab12x" with no skip gives the head "AB", a zero byte and 0, 0, 0, 12; its tail is "X" with
  // length 1.
  CustomKey key{Pack(prefix), 0, 0, index};
  for (std::size_t b = 0; b < 11 && b < tail.size(); ++b) {
    const std::uint64_t byte = Upper(tail[b]);
    if (b < 8) {
      key.tailHigh |= byte << (56 - 8 * b);
    } else {
      key.tailLow |= static_cast<std::uint32_t>(byte << (24 - 8 * (b - 8)));
    }
  }
  const std::size_t length = shortPrefix ? std::min<std::size_t>(tail.size(), 12)
                                         : std::min<std::size_t>(prefix.size(), 27);
  const bool open = shortPrefix ? tail.size() > 11 : prefix.size() > 27 || prefixEnd < name.size();
  // Tail byte 10 ends at bit 8, so the low byte is free; the largest value, 27 * 2 + 1 = 55, fits
  // it.
  key.tailLow |= static_cast<std::uint32_t>(length << 1 | (open ? 1 : 0));
  overflow = Overflows(name, run.digits, run.end);
  if (overflow || prefix.substr(0, kShortPrefix + 1).find('\0') != std::string_view::npos) {
    key.index |= kByName;
  }
  if (shortPrefix) {
    // Bytes size + 1 to size + 4 of the 16 hold the number.
    const auto number = static_cast<std::uint32_t>(
        overflow ? 0 : Value(name.substr(run.digits, run.end - run.digits)));
    for (std::size_t b = 0; b < 4; ++b) {
      Put(key.head, prefix.size() + 1 + b, static_cast<unsigned char>(number >> (24 - 8 * b)));
    }
  }
  return key;
}

std::size_t SharedPrefix(std::string_view name, std::string_view model,
                         std::size_t limit) noexcept {
  const std::size_t stop = std::min(limit, name.size());
  std::size_t k = WalkUpperWords<false>(name, model, 0, stop).at;
  while (k < stop && Upper(name[k]) == Upper(model[k])) ++k;
  return k;
}

}  // namespace vesmarin::detail
