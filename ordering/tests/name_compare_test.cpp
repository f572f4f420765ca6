// SplitName, CompareNames and CustomCompare: the pieces, the order, and the
// conversion error with the order in which names are read.
#include "vesmarin/name_compare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "expect_error.h"
#include "list_names.h"
#include "name_generator.h"
#include "split_compare.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/string_list.h"

namespace vesmarin {
namespace {

using namespace std::string_literals;

using vesmarin::testing::Fill;
using vesmarin::testing::ThrowsWithMessage;

struct SplitCase {
  std::string name;
  std::string prefix;
  std::int32_t number;
  std::string suffix;
};

class SplitNameTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitNameTest, CutsAtTheFirstDigitRun) {
  const SplitCase& c = GetParam();
  std::string prefix = "old", suffix = "old";
  std::int32_t number = -1;
  SplitName(c.name, prefix, number, suffix);
  EXPECT_EQ(prefix, c.prefix);
  EXPECT_EQ(number, c.number);
  EXPECT_EQ(suffix, c.suffix);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SplitNameTest,
    ::testing::Values(SplitCase{"A1.gif", "A", 1, ".GIF"}, SplitCase{"A10A.gif", "A", 10, "A.GIF"},
                      SplitCase{"a42B.gif", "A", 42, "B.GIF"},
                      SplitCase{"A40s.gif", "A", 40, "S.GIF"}, SplitCase{"A.gif", "A.GIF", 0, ""},
                      SplitCase{"x007y", "X", 7, "Y"},
                      SplitCase{"IMG_2.10.jpg", "IMG_", 2, ".10.JPG"},
                      SplitCase{"A-5", "A-", 5, ""}, SplitCase{"12", "", 12, ""},
                      SplitCase{"", "", 0, ""}, SplitCase{"A2147483647", "A", 2147483647, ""},
                      SplitCase{"00000000002147483647", "", 2147483647, ""},
                      SplitCase{"z_{}`~", "Z_{}`~", 0, ""},
                      // Only a-z fold: bytes above 0x7F and control bytes stay.
                      SplitCase{"\xc3\xa4x1\xc3\xa9y", "\xc3\xa4X", 1, "\xc3\xa9Y"},
                      SplitCase{"\x01\x7f"s + "a9\t",
                                "\x01\x7f"
                                "A",
                                9, "\t"},
                      SplitCase{"a\0b7c"s, "A\0B"s, 7, "C"}));

struct ConvertErrorCase {
  std::string name;
  std::string message;
};

class ConvertErrorTest : public ::testing::TestWithParam<ConvertErrorCase> {};

TEST_P(ConvertErrorTest, NamesTheWholeDigitRun) {
  const ConvertErrorCase& c = GetParam();
  std::string prefix = "kept", suffix = "kept";
  std::int32_t number = 5;
  EXPECT_TRUE(ThrowsWithMessage<EConvertError>([&] { SplitName(c.name, prefix, number, suffix); },
                                               c.message))
      << c.name;
  EXPECT_EQ(prefix, "kept");
  EXPECT_EQ(number, 5);
  EXPECT_EQ(suffix, "kept");
  EXPECT_THROW(CompareNames(c.name, "A1"), EConvertError);
  EXPECT_THROW(CompareNames("A1", c.name), EConvertError);
}

INSTANTIATE_TEST_SUITE_P(
    OutOfRange, ConvertErrorTest,
    ::testing::Values(ConvertErrorCase{"A2147483648", "'2147483648' is not a valid integer value"},
                      ConvertErrorCase{"A0004294967296.gif",
                                       "'0004294967296' is not a valid integer value"},
                      ConvertErrorCase{"10000000000", "'10000000000' is not a valid integer value"},
                      ConvertErrorCase{"x99999999999999999999999y1",
                                       "'99999999999999999999999' is not a valid integer value"},
                      // 2^64 + 1 must not wrap to a small value.
                      ConvertErrorCase{"n18446744073709551617",
                                       "'18446744073709551617' is not a valid integer value"}));

struct OrderCase {
  std::string first;
  std::string second;
  int expected;  // CompareNames(first, second); the reverse is its negation
};

class CompareNamesTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(CompareNamesTest, RanksByPrefixNumberSuffix) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(CompareNames(c.first, c.second), c.expected) << c.first << " vs " << c.second;
  EXPECT_EQ(CompareNames(c.second, c.first), -c.expected) << c.second << " vs " << c.first;
  EXPECT_EQ(testing::CompareBySplit(c.first, c.second), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CompareNamesTest,
    ::testing::Values(
        OrderCase{"A2.gif", "A10.gif", -1}, OrderCase{"A11.gif", "A100A.gif", -1},
        OrderCase{"", "0", 0}, OrderCase{"", "00", 0}, OrderCase{"", "A", -1},
        OrderCase{"", "1", -1}, OrderCase{"A.gif", "A1.gif", 1},
        OrderCase{"A.gif", "A2147483647.gif", 1}, OrderCase{"A.gif", "B1.gif", -1},
        OrderCase{"ABC", "abc0", 0}, OrderCase{"ABC", "ABC000", 0}, OrderCase{"10abc", "abc", -1},
        OrderCase{"10abc", " abc", -1}, OrderCase{"10abc", "\x01", -1}, OrderCase{"9", "10", -1},
        OrderCase{"010", "10", 0}, OrderCase{"A007", "A7", 0}, OrderCase{"A0", "A", 0},
        OrderCase{"a1.gif", "A1.GIF", 0}, OrderCase{"a1.gif", "A01.gif", 0},
        OrderCase{"AB1", "A_1", -1}, OrderCase{"A1", "A_1", -1}, OrderCase{"Z1", "[1", -1},
        OrderCase{"z1", "_1", -1}, OrderCase{"\xc3\xa4", "\xc3\x84", 1},
        OrderCase{"\x80", "\x7f", 1}, OrderCase{"A1\x80", "A1z", 1}, OrderCase{"A1B10", "A1B9", -1},
        OrderCase{"A1.10", "A1.9", -1}, OrderCase{"A 5", "A-5", -1}, OrderCase{"A5", "A 5", -1},
        OrderCase{"A5", "A-5", -1}, OrderCase{"A1.gif", "A1A.gif", -1},
        OrderCase{"A40.gif", "A40A.gif", -1}, OrderCase{"A40A.gif", "A40s.gif", -1},
        OrderCase{"A1", "A1", 0}, OrderCase{"x", "xy", -1}, OrderCase{"A1x", "A1xy", -1},
        OrderCase{"A2147483647", "A2147483646", 1}));

TEST(CustomCompareTest, ComparesTheNamesAtBothPositions) {
  TStringList list;
  Fill(list, {"A10.gif", "a2.GIF", "A02.gif"});
  EXPECT_EQ(CustomCompare(list, 0, 1), 1);
  EXPECT_EQ(CustomCompare(list, 1, 0), -1);
  EXPECT_EQ(CustomCompare(list, 1, 2), 0);
  EXPECT_EQ(CustomCompare(list, 0, 0), 0);
}

struct ReadOrderCase {
  std::vector<std::string> names;
  int index1;
  int index2;
  std::string message;
};

class CustomCompareErrorTest : public ::testing::TestWithParam<ReadOrderCase> {};

// The name at index1 is read and split before the name at index2 is read.
TEST_P(CustomCompareErrorTest, ReportsTheFirstFailureInReadingOrder) {
  const ReadOrderCase& c = GetParam();
  TStringList list;
  Fill(list, c.names);
  EXPECT_TRUE(
      ThrowsWithMessage<Exception>([&] { CustomCompare(list, c.index1, c.index2); }, c.message));
}

INSTANTIATE_TEST_SUITE_P(
    ReadingOrder, CustomCompareErrorTest,
    ::testing::Values(
        ReadOrderCase{
            {"A3000000000", "B4000000000"}, 0, 1, "'3000000000' is not a valid integer value"},
        ReadOrderCase{
            {"A3000000000", "B4000000000"}, 1, 0, "'4000000000' is not a valid integer value"},
        ReadOrderCase{{"A1", "A4000000000"}, 0, 1, "'4000000000' is not a valid integer value"},
        // The prefixes decide, yet both numbers are still checked.
        ReadOrderCase{{"B1", "A4000000000"}, 0, 1, "'4000000000' is not a valid integer value"},
        ReadOrderCase{{"B4000000000", "A1"}, 0, 1, "'4000000000' is not a valid integer value"},
        ReadOrderCase{{"A1", "B2"}, 2, 0, "List index out of bounds (2)"},
        ReadOrderCase{{"A1", "B2"}, -1, 0, "List index out of bounds (-1)"},
        ReadOrderCase{{"A1", "B2"}, 0, 7, "List index out of bounds (7)"},
        // index1's name fails before index2 is read at all.
        ReadOrderCase{{"A3000000000"}, 0, 1, "'3000000000' is not a valid integer value"},
        ReadOrderCase{{"A3000000000"}, 0, 0, "'3000000000' is not a valid integer value"}));

TEST(CompareNamesTest, MillionDigitRunIsAnError) {
  const std::string run = "1" + std::string(999'999, '0');
  EXPECT_TRUE(ThrowsWithMessage<EConvertError>([&run] { CompareNames("A1", "A" + run + ".gif"); },
                                               "'" + run + "' is not a valid integer value"));
  // Leading zeros alone never overflow, however many.
  EXPECT_EQ(CompareNames("A" + std::string(1'000'000, '0') + "7", "A7"), 0);
}

// The in-place comparison agrees with comparing the SplitName pieces, results
// and errors alike, on names built to hit every branch.
TEST(CompareNamesTest, AgreesWithTheSplitForm) {
  std::vector<std::string> names = vesmarin::testing::GenerateNames(400, 7);
  const std::vector<std::string> extra = {"",
                                          "0",
                                          "00",
                                          "a",
                                          "A",
                                          "a0",
                                          "A00b",
                                          "2147483647",
                                          "2147483648",
                                          "a9999999999",
                                          "A_",
                                          "a_1",
                                          "\xff",
                                          "\xff"
                                          "1",
                                          "a1\xc3\xa9",
                                          "A1\xc3\x89",
                                          "z",
                                          "Z1",
                                          "[",
                                          "A1b2c3",
                                          "A01B",
                                          "a1b",
                                          " 1",
                                          "-1",
                                          "A-1"};
  names.insert(names.end(), extra.begin(), extra.end());
  auto outcome = [](auto compare, const std::string& a, const std::string& b) {
    try {
      return std::to_string(compare(a, b));
    } catch (const EConvertError& error) {
      return "error: " + error.Message();
    }
  };
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      ASSERT_EQ(outcome(CompareNames, a, b), outcome(testing::CompareBySplit, a, b))
          << '"' << a << "\" vs \"" << b << '"';
    }
  }
}

}  // namespace
}  // namespace vesmarin
