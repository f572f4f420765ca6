/*
 * Writes an id as a name of fixed size, a zero byte followed by lowercase hex digits, and reads it
 * back.
 */
#include "vesmarin/external/stand_in.h"

namespace vesmarin::external {

std::string StandInName(std::uint64_t id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(kStandInSize, '\0');
  // Fills from the end, so 0x2F ends in "2f" behind zeros; name[0] stays the zero byte.
  for (std::size_t k = kStandInSize - 1; k > 0; --k, id >>= 4) name[k] = kHex[id & 0xF];
  return name;
}

std::uint64_t StandInId(std::string_view name) noexcept {
  std::uint64_t id = 0;
  for (std::size_t k = 1; k < name.size(); ++k) {
    const char c = name[k];
    id = id << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return id;
}

}  // namespace vesmarin::external
