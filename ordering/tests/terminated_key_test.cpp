// System sort keys rewritten to end with their only zero byte: they rank as
// the keys they came from, compared byte by byte over the shorter length.
#include "terminated_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vesmarin {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Terminated(const Bytes& key) {
  Bytes out(detail::TerminatedKeyLength(key));
  detail::WriteTerminatedKey(key, out.data());
  return out;
}

TEST(TerminatedKeyTest, EscapesZeroAndOne) {
  EXPECT_EQ(Terminated({}), Bytes{0});
  EXPECT_EQ(Terminated({0x0e, 0x02, 0x01, 0x01, 0x00}),
            (Bytes{0x0e, 0x02, 0x01, 0x02, 0x01, 0x02, 0x01, 0x01, 0x00}));
  EXPECT_EQ(Terminated({0x07, 0x00, 0xff}), (Bytes{0x07, 0x01, 0x01, 0xff, 0x00}));
}

// All keys of up to four bytes from the bytes around the escaped ones, every
// pair: ranks as the keys themselves rank (a key that starts another first),
// and the only zero byte is the last.
TEST(TerminatedKeyTest, RanksAsTheKeysItCameFrom) {
  const std::uint8_t alphabet[] = {0x00, 0x01, 0x02, 0xff};
  std::vector<Bytes> keys{{}};
  for (std::size_t begin = 0, length = 0; length < 4; ++length) {
    const std::size_t end = keys.size();
    for (std::size_t k = begin; k < end; ++k) {
      for (const std::uint8_t byte : alphabet) {
        Bytes longer = keys[k];
        longer.push_back(byte);
        keys.push_back(longer);
      }
    }
    begin = end;
  }
  std::vector<Bytes> terminated;
  for (const Bytes& key : keys) {
    terminated.push_back(Terminated(key));
    const Bytes& made = terminated.back();
    ASSERT_EQ(std::find(made.begin(), made.end(), 0), made.end() - 1);
  }
  for (std::size_t a = 0; a < keys.size(); ++a) {
    for (std::size_t b = 0; b < keys.size(); ++b) {
      const int expected = keys[a] < keys[b] ? -1 : keys[b] < keys[a] ? 1 : 0;
      const Bytes& x = terminated[a];
      const Bytes& y = terminated[b];
      const int order = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
      ASSERT_EQ(order < 0 ? -1 : order > 0 ? 1 : 0, expected) << a << " vs " << b;
    }
  }
}

}  // namespace
}  // namespace vesmarin
