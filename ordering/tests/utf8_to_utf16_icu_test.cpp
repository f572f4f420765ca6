// UTF-8 into UTF-16 against ICU's conversion with U+FFFD as the substitute,
// which replaces each maximal ill-formed subpart too, on random bytes rich in
// lead and continuation bytes.
#include <unicode/ustring.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "escaped.h"
#include "utf8_to_utf16.h"

namespace vesmarin {
namespace {

std::u16string IcuUtf16(const std::string& utf8) {
  std::vector<UChar> out(utf8.size() + 1);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  EXPECT_FALSE(U_FAILURE(status)) << u_errorName(status);
  return {out.begin(), out.begin() + length};
}

TEST(Utf8ToUtf16IcuTest, ConvertsAsIcuDoes) {
  // Bytes around every boundary of the well-formed ranges.
  const std::uint8_t bytes[] = {0x00, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                                0xc0, 0xc1, 0xc2, 0xdf, 0xe0, 0xe1, 0xec, 0xed, 0xee,
                                0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xf8, 0xfe, 0xff};
  std::mt19937_64 random(11);
  for (int round = 0; round < 200000; ++round) {
    std::string utf8(random() % 9, '\0');
    for (char& byte : utf8) byte = static_cast<char>(bytes[random() % std::size(bytes)]);
    std::vector<char16_t> out(utf8.size());
    const std::size_t written = detail::Utf8ToUtf16(utf8, out.data());
    ASSERT_EQ(std::u16string(out.data(), written), IcuUtf16(utf8))
        << vesmarin::testing::Quoted(utf8);
  }
}

}  // namespace
}  // namespace vesmarin
