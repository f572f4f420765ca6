/*
 * Turns names into lines of hex key, TAB and name. A key comes from the collation when there is
 * one and otherwise from the natural order, where alone the number limit is checked.
 */
#include "key_output.h"

#include <string>

#include "vesmarin/name_sort.h"
#include "vesmarin/sort_key.h"

namespace vesmarin::cli {

std::string KeyLines(std::span<const std::string_view> names, const Collation* collation,
                     NumberLimit numbers, LineEnd lineEnd) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string_view end = LineEndBytes(lineEnd);
  std::string lines;
  std::string key;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string_view name = names[k];
    if (collation != nullptr) {
      key = CollationSortKey(*collation, name);
    } else {
      if (numbers == NumberLimit::kInt32) {
        try {
          CheckNaturalNumber(name);
        } catch (const EConvertError& error) {
          throw ENameConvertError(error, k);
        }
      }
      key = NaturalSortKey(name);
    }
    for (const char c : key) {
      const auto byte = static_cast<unsigned char>(c);
      // High half first and two digits a byte, so the hex text orders as the key's bytes do: 0x0A
      // gives 0a.
      lines += kHex[byte >> 4];
      lines += kHex[byte & 0xF];
    }
    // A TAB sorts below the hex digits, so a key that begins a longer one still comes first.
    lines += '\t';
    lines += name;
    lines += end;
  }
  return lines;
}

}  // namespace vesmarin::cli
