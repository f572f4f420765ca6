// A collation's sort keys as tests look at them: made whole, and compared as
// the keyed collation sort compares them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "vesmarin/collation.h"

namespace vesmarin::testing {

// The key of `name`, made again with more room when the first did not fit;
// empty when no key can be made.
inline std::vector<std::uint8_t> KeyOf(const Collation& collation, std::string_view name) {
  std::vector<std::uint8_t> key(16);
  std::size_t size = collation.SortKey(name, key.data(), key.size());
  if (size > key.size()) {
    key.resize(size);
    size = collation.SortKey(name, key.data(), key.size());
  }
  key.resize(size);
  return key;
}

// -1, 0 or 1: the keys' bytes up to the shorter length, which holds the zero
// byte that ends the key.
inline int CompareKeys(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace vesmarin::testing
