// UTF-8 into UTF-16 with each maximal ill-formed subpart as one U+FFFD.
#include "utf8_to_utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_labels.h"

namespace vesmarin {
namespace {

using namespace std::string_literals;
using testing::PrintTo;

struct ConversionCase {
  const char* label;
  std::string utf8;
  std::u16string utf16;
};

class Utf8ToUtf16Test : public ::testing::TestWithParam<ConversionCase> {};

// The buffer is exactly as long as the name, so that a sanitizer sees a
// write past it.
TEST_P(Utf8ToUtf16Test, Converts) {
  const ConversionCase& c = GetParam();
  std::vector<char16_t> out(c.utf8.size());
  const std::size_t written = detail::Utf8ToUtf16(c.utf8, out.data());
  ASSERT_LE(written, out.size());
  EXPECT_EQ(std::u16string(out.data(), written), c.utf16);
}

constexpr char16_t R = 0xFFFD;

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8ToUtf16Test,
    ::testing::Values(
        ConversionCase{"Empty", "", u""}, ConversionCase{"Ascii", "A1.gif", u"A1.gif"},
        ConversionCase{"Nul", "a\0b"s, u"a\0b"s},
        // The first and last code points of each length.
        ConversionCase{"LastOfOneByte", "\x7f", u"\x7f"},
        ConversionCase{"TwoBytes", "\xc2\x80\xc3\xa9\xdf\xbf", u"\u0080\u00e9\u07ff"},
        ConversionCase{"ThreeBytes", "\xe0\xa0\x80\xe2\x82\xac\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf",
                       u"\u0800\u20ac\ud7ff\ue000\uffff"},
        ConversionCase{"FourBytes", "\xf0\x90\x80\x80\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
                       u"\U00010000\U0001F600\U0010FFFF"},
        ConversionCase{"ReplacementItself", "\xef\xbf\xbd", {R}},
        // Bytes that start no sequence: one U+FFFD each.
        ConversionCase{"LoneContinuations", "\x80\xbf", {R, R}},
        ConversionCase{"NeverUsed", "\xc0\xc1\xf5\xf8\xfe\xff", {R, R, R, R, R, R}},
        // A sequence cut short: one U+FFFD for what was read, and the byte
        // that cut it read again.
        ConversionCase{"CutTwo", "\xc3", {R}}, ConversionCase{"CutTwoByLetter", "\xc3z", {R, u'z'}},
        ConversionCase{"CutThree", "\xe2\x82", {R}},
        ConversionCase{"CutThreeByLetter", "\xe2z", {R, u'z'}},
        ConversionCase{"CutFour", "\xf0\x9f\x98", {R}},
        ConversionCase{"CutFourByLead", "\xf0\x9f\xc3\xa9", {R, u'\u00e9'}},
        ConversionCase{"CutThenWhole", "\xe2\x82\xe2\x82\xac", {R, u'\u20ac'}},
        // Overlong forms, surrogates and code points above U+10FFFF: the lead
        // byte alone is a subpart, as the byte after it may not follow it.
        ConversionCase{"OverlongTwo", "\xc0\xaf", {R, R}},
        ConversionCase{"OverlongThree", "\xe0\x80\xaf", {R, R, R}},
        ConversionCase{"OverlongThreeHigh", "\xe0\x9f\xbf", {R, R, R}},
        ConversionCase{"OverlongFour", "\xf0\x8f\xbf\xbf", {R, R, R, R}},
        ConversionCase{"Surrogate", "\xed\xa0\x80", {R, R, R}},
        ConversionCase{"SurrogatePair", "\xed\xa0\xbd\xed\xb8\x80", {R, R, R, R, R, R}},
        ConversionCase{"AboveU10FFFF", "\xf4\x90\x80\x80", {R, R, R, R}},
        ConversionCase{"FiveBytes", "\xf8\x88\x80\x80\x80", {R, R, R, R, R}},
        // The example of the Unicode Standard's recommended practice.
        ConversionCase{"UnicodeExample",
                       "a\xf1\x80\x80\xe1\x80\xc2"
                       "b\x80"
                       "c\x80\xbf"
                       "d",
                       {u'a', R, R, R, u'b', R, u'c', R, R, u'd'}}),
    testing::LabelName{});

}  // namespace
}  // namespace vesmarin
