/*
 * Turns a name into its record key, natural or by a collation: the string is given room, the key
 * is written straight into it, and it is then cut to the size used.
 */
#include "vesmarin/external/run_layout.h"

#include "vesmarin/exceptions.h"
#include "vesmarin/sort_key.h"

namespace vesmarin::external {

void NaturalRecordKey(std::string_view name, std::string& key) {
  key.resize(NaturalSortKeyBound(name.size()));
  key.resize(NaturalSortKey(name, reinterpret_cast<std::uint8_t*>(key.data()), key.size()));
}

void CollationRecordKey(const Collation& collation, std::string_view name, std::string& key) {
  // A first guess at the room, 56 bytes for a name of 10. If SortKey reports more, the key is made
  // again in a string of that size.
  if (key.size() < name.size() * 4 + 16) key.resize(name.size() * 4 + 16);
  std::size_t size =
      collation.SortKey(name, reinterpret_cast<std::uint8_t*>(key.data()), key.size());
  if (size > key.size()) {
    key.resize(size);
    size = collation.SortKey(name, reinterpret_cast<std::uint8_t*>(key.data()), key.size());
  }
  if (size == 0) throw Exception("no collation key for a name: " + std::string(name));
  key.resize(size);
}

}  // namespace vesmarin::external
