// The natural order's key, format 1 (docs/sort-key.md):
//   text(prefix) 00 | count | digits | text(suffix)
// text() upper-cases a-z and escapes the bytes the key gives a meaning to:
// 00 as 01 01, 01 as 01 02, FE as FE FE, FF as FE FF, every other byte as it
// is. The codes rank as the bytes they stand for and none is a leading part
// of another, so escaped texts rank as the texts; no code holds a 00, so the
// 00 after the prefix ends it below any byte of a longer prefix. `count` is
// the number of significant digits (0 for the value 0 and for a name without
// digits), one byte below F0, else F0 + k - 1 and its k bytes, highest first;
// `digits` are those digits packed two a byte, the first in the high half
// (an odd count's last byte has 0 in its low half), so that a key's hex
// shows them. Equal counts leave the digits to rank the values.
#include "vesmarin/sort_key.h"

#include <string>

#include "byte_rules.h"
#include "name_compare_internals.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"

namespace vesmarin {
namespace {

using detail::FindDigit;
using detail::IsDigit;
using detail::Upper;

// Appends bytes at `out`; with kChecked, only those that fall within `room`,
// counting them all.
template <bool kChecked>
struct KeyWriter {
  std::uint8_t* out;
  std::size_t room;
  std::size_t length = 0;

  void Put(std::uint8_t byte) noexcept {
    if (!kChecked || length < room) out[length] = byte;
    ++length;
  }

  void PutText(std::string_view text) noexcept {
    for (const char c : text) {
      const std::uint8_t byte = Upper(c);
      if (byte <= 0x01) {
        Put(0x01);
        Put(static_cast<std::uint8_t>(byte + 1));
      } else if (byte >= 0xFE) {
        Put(0xFE);
        Put(byte);
      } else {
        Put(byte);
      }
    }
  }

  void PutCount(std::size_t count) noexcept {
    if (count < 0xF0) {
      Put(static_cast<std::uint8_t>(count));
      return;
    }
    int bytes = 1;
    while (bytes < 8 && (count >> (8 * bytes)) != 0) ++bytes;
    Put(static_cast<std::uint8_t>(0xF0 + bytes - 1));
    for (int b = bytes - 1; b >= 0; --b) Put(static_cast<std::uint8_t>(count >> (8 * b)));
  }
};

template <bool kChecked>
std::size_t WriteKey(std::string_view name, std::uint8_t* out, std::size_t room) noexcept {
  KeyWriter<kChecked> key{out, room};
  const std::size_t runStart = FindDigit(name, 0);
  key.PutText(name.substr(0, runStart));
  key.Put(0x00);
  std::size_t digits = runStart;
  while (digits < name.size() && name[digits] == '0') ++digits;
  std::size_t end = digits;
  while (end < name.size() && IsDigit(name[end])) ++end;
  key.PutCount(end - digits);
  // Two digits a byte, the first in the high half; an odd count's last
  // digit has 0 in the low half.
  for (std::size_t k = digits; k < end; k += 2) {
    const auto high = static_cast<unsigned>(name[k] - '0');
    const auto low = k + 1 < end ? static_cast<unsigned>(name[k + 1] - '0') : 0u;
    key.Put(static_cast<std::uint8_t>(high << 4 | low));
  }
  key.PutText(name.substr(end));
  return key.length;
}

}  // namespace

std::size_t NaturalSortKey(std::string_view name, std::uint8_t* out, std::size_t room) noexcept {
  if (room >= NaturalSortKeyBound(name.size())) return WriteKey<false>(name, out, room);
  return WriteKey<true>(name, out, room);
}

std::string NaturalSortKey(std::string_view name) {
  std::string key(NaturalSortKeyBound(name.size()), '\0');
  key.resize(WriteKey<false>(name, reinterpret_cast<std::uint8_t*>(key.data()), key.size()));
  return key;
}

void CheckNaturalNumber(std::string_view name) {
  if (detail::NumberOverflows(name)) throw detail::ConvertError(name);
}

bool NaturalNumberFits(std::string_view name) noexcept {
  return !detail::NumberOverflows(name);
}

std::string CollationSortKey(const Collation& collation, std::string_view name) {
  std::string key(name.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::size_t length =
        collation.SortKey(name, reinterpret_cast<std::uint8_t*>(key.data()), key.size());
    if (length == 0) break;
    const bool fits = length <= key.size();
    key.resize(length);
    if (fits) return key;
  }
  throw Exception("Cannot make the collation key of a name of " + std::to_string(name.size()) +
                  " bytes");
}

}  // namespace vesmarin
