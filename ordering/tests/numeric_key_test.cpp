// Numbers at the start of keys compared as sort -n and sort -h compare them,
// on a table of pairs written out by hand, in the C locale's punctuation and
// in others; and the extent of the number that --debug underlines.
#include "vesmarin/numeric_key.h"

#include <gtest/gtest.h>

#include <string>

namespace vesmarin {
namespace {

// In kC a comma ends the number, so 1,000 counts as 1 there and ranks below 2.
constexpr NumberFormat kC{};
// The decimal mark comes first, then the mark that groups digits: 1.000,5 equals 1000,5 here.
constexpr NumberFormat kGerman{',', '.'};
constexpr NumberFormat kEnglish{'.', ','};

// Both texts of a pair are read under the same kind and format. A pair is written in one direction
// only, since the test also compares it swapped.
struct NumberPair {
  const char* first;
  const char* second;
  KeyKind kind;
  NumberFormat format;
  int expected;  // the sign of the comparison
};

// Text without a leading number counts as zero, so "x" and "+1" equal "0" and "x" ranks above
// "-1". For kHumanNumeric the suffix outranks the digits, which puts 1023K below 1M, but a zero
// stays zero whatever its suffix. One point may stand before the suffix, as in "1.K"; a second one
// ends the number, so "1.5.K" loses its K and ranks below 2.
const NumberPair kPairs[] = {
    {"1", "2", KeyKind::kNumeric, kC, -1},
    {"10", "9", KeyKind::kNumeric, kC, 1},
    {"010", "10", KeyKind::kNumeric, kC, 0},
    {"  7", "7", KeyKind::kNumeric, kC, 0},
    {"\t7", "8", KeyKind::kNumeric, kC, -1},
    {"-1", "1", KeyKind::kNumeric, kC, -1},
    {"-2", "-10", KeyKind::kNumeric, kC, 1},
    {"-1.5", "-1.51", KeyKind::kNumeric, kC, 1},
    {"-0", "0", KeyKind::kNumeric, kC, 0},
    {"-", "0", KeyKind::kNumeric, kC, 0},
    {"-.0", "", KeyKind::kNumeric, kC, 0},
    {"x", "0", KeyKind::kNumeric, kC, 0},
    {"x", "-1", KeyKind::kNumeric, kC, 1},
    {"+1", "0", KeyKind::kNumeric, kC, 0},
    {"1.5", "1.50", KeyKind::kNumeric, kC, 0},
    {"1.5", "1.05", KeyKind::kNumeric, kC, 1},
    {".5", "0.5", KeyKind::kNumeric, kC, 0},
    {"1.", "1", KeyKind::kNumeric, kC, 0},
    {"2", "1.999", KeyKind::kNumeric, kC, 1},
    {"1e3", "2", KeyKind::kNumeric, kC, -1},
    {"1,000", "2", KeyKind::kNumeric, kC, -1},
    {"1K", "1", KeyKind::kNumeric, kC, 0},
    {"- 5", "0", KeyKind::kNumeric, kC, 0},
    {"99999999999999999999999", "99999999999999999999998", KeyKind::kNumeric, kC, 1},
    {"1,000", "999", KeyKind::kNumeric, kEnglish, 1},
    {"1,,2", "12", KeyKind::kNumeric, kEnglish, 0},
    {",5", "5", KeyKind::kNumeric, kEnglish, 0},
    {"1,5", "1,4", KeyKind::kNumeric, kGerman, 1},
    {"1,5", "1.4", KeyKind::kNumeric, kGerman, -1},
    {"1.000,5", "1000,5", KeyKind::kNumeric, kGerman, 0},
    {"1.5", "15", KeyKind::kNumeric, kGerman, 0},
    {"2K", "1M", KeyKind::kHumanNumeric, kC, -1},
    {"1023K", "1M", KeyKind::kHumanNumeric, kC, -1},
    {"1k", "1K", KeyKind::kHumanNumeric, kC, 0},
    {"1.5K", "1.50K", KeyKind::kHumanNumeric, kC, 0},
    {"1K", "1024", KeyKind::kHumanNumeric, kC, 1},
    {"1Y", "9Z", KeyKind::kHumanNumeric, kC, 1},
    {"1m", "2", KeyKind::kHumanNumeric, kC, -1},
    {"1.K", "2", KeyKind::kHumanNumeric, kC, 1},
    {"1.5.K", "2", KeyKind::kHumanNumeric, kC, -1},
    {"1..5K", "2", KeyKind::kHumanNumeric, kC, -1},
    {"0K", "5", KeyKind::kHumanNumeric, kC, -1},
    {"00K", "0", KeyKind::kHumanNumeric, kC, 0},
    {"-1K", "-5", KeyKind::kHumanNumeric, kC, -1},
    {"-0K", "-5", KeyKind::kHumanNumeric, kC, 1},
    {"-1G", "-1M", KeyKind::kHumanNumeric, kC, -1},
    {"K", "1", KeyKind::kHumanNumeric, kC, -1},
    {"-K", "-1", KeyKind::kHumanNumeric, kC, 1},
    {"1,5K", "2K", KeyKind::kHumanNumeric, kEnglish, 1},
};

class NumberCompareTest : public ::testing::TestWithParam<NumberPair> {};

TEST_P(NumberCompareTest, ComparesAsSortNumericDoes) {
  const NumberPair& pair = GetParam();
  // The result must be exactly -1, 0 or 1, as it is matched against the sign itself.
  EXPECT_EQ(CompareNumbers(pair.first, pair.second, pair.kind, pair.format), pair.expected);
  EXPECT_EQ(CompareNumbers(pair.second, pair.first, pair.kind, pair.format), -pair.expected);
  // The codes rank as the comparison, and a code followed by more bytes
  // still ranks so: no code is a leading part of another.
  std::string a;
  std::string b;
  AppendNumberCode(pair.first, pair.kind, pair.format, a);
  AppendNumberCode(pair.second, pair.kind, pair.format, b);
  const int bytes = a.compare(b);
  // std::string::compare promises only a sign, so its result is reduced to -1, 0 or 1 first.
  EXPECT_EQ(bytes < 0 ? -1 : bytes > 0 ? 1 : 0, pair.expected);
  // Pairs that tie have equal codes, and a longer copy of one would rank after the other.
  if (pair.expected != 0) {
    // Bytes compare as unsigned, so 0xff is the highest. Were a smaller first code 05 and the
    // second 05 01, the added byte would turn the order round and the check would fail.
    const int longer = (a + "\xff").compare(b);
    EXPECT_EQ(longer < 0 ? -1 : 1, pair.expected);
  }
}

// Cases are named by their index in the table, so a row put in the middle renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(Pairs, NumberCompareTest, ::testing::ValuesIn(kPairs));

struct ExtentCase {
  const char* text;
  KeyKind kind;
  // Both are counted in bytes: start skips the blanks, size takes in sign, digits, points and a
  // suffix that counts.
  std::size_t start;
  std::size_t size;
};

// Without a digit the size is 0, yet start still passes the blanks, as in " .". The K of "0K" is
// covered although it doesn't change the value.
const ExtentCase kExtents[] = {
    {"12 x", KeyKind::kNumeric, 0, 2},    {"  -1.5y", KeyKind::kNumeric, 2, 4},
    {"1.", KeyKind::kNumeric, 0, 2},      {"-", KeyKind::kNumeric, 0, 0},
    {" .", KeyKind::kNumeric, 1, 0},      {"5K", KeyKind::kNumeric, 0, 1},
    {"5K", KeyKind::kHumanNumeric, 0, 2}, {"1m", KeyKind::kHumanNumeric, 0, 1},
    {"0K", KeyKind::kHumanNumeric, 0, 2}, {"x", KeyKind::kHumanNumeric, 0, 0},
};

class NumberExtentTest : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(NumberExtentTest, CoversTheNumberAfterTheBlanks) {
  const NumberExtent extent = NumberExtentOf(GetParam().text, GetParam().kind, kC);
  EXPECT_EQ(extent.start, GetParam().start);
  EXPECT_EQ(extent.size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberExtentTest, ::testing::ValuesIn(kExtents));

}  // namespace
}  // namespace vesmarin
