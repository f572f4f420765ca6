// Values quoted for a message: escapes as GNU's quotearg writes them, UTF-8
// kept, long values cut at a character's start with their length.
#include "vesmarin/quoted_value.h"

#include <gtest/gtest.h>

#include <string>

#include "test_labels.h"

namespace vesmarin {
namespace {

using namespace std::string_literals;
using testing::PrintTo;

struct QuotedCase {
  const char* label;
  std::string value;
  std::size_t shown;
  std::string expected;
};

class QuotedValueTest : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedValueTest, QuotesEscapesAndShortens) {
  EXPECT_EQ(QuotedValue(GetParam().value, GetParam().shown), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, QuotedValueTest,
    ::testing::Values(
        QuotedCase{"Plain", "sv_SE", 64, "'sv_SE'"}, QuotedCase{"Empty", "", 64, "''"},
        QuotedCase{"ApostropheAndBackslash", "a'b\\c", 64, "'a\\'b\\\\c'"},
        QuotedCase{"CEscapes", "\a\b\t\n\v\f\r", 64, "'\\a\\b\\t\\n\\v\\f\\r'"},
        QuotedCase{"OctalControls", "\x1b[0m\x7f"s + '\0', 64, "'\\033[0m\\177\\000'"},
        QuotedCase{"Utf8Kept", "zz\xc3\xa9", 64, "'zz\xc3\xa9'"},
        QuotedCase{"IllFormedInOctal", "\xc3z\xff\xed\xa0\x80", 64, "'\\303z\\377\\355\\240\\200'"},
        QuotedCase{"CutShort", "abcdef", 3, "'abc...' (6 bytes)"},
        QuotedCase{"ExactlyShown", "abc", 3, "'abc'"},
        // A character that would be cut is left out whole.
        QuotedCase{"CutBeforeCharacter", "ab\xc3\xa9z", 3, "'ab...' (5 bytes)"},
        QuotedCase{"CutAfterEscape", "\x01\x02\x03\x04", 2, "'\\001\\002...' (4 bytes)"}),
    testing::LabelName{});

TEST(QuotedValueTest, ShortensAHundredThousandBytesToTheDefault) {
  const std::string quoted = QuotedValue(std::string(100000, 'a'));
  EXPECT_EQ(quoted, "'" + std::string(kShownValueBytes, 'a') + "...' (100000 bytes)");
}

}  // namespace
}  // namespace vesmarin
