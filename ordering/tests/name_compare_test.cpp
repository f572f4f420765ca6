// SplitName, CompareNames and CustomCompare: the pieces, the order, and the
// conversion error with the order in which names are read.
#include "vesmarin/name_compare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expect_error.h"
#include "list_names.h"
#include "name_generator.h"
#include "split_compare.h"
#include "test_labels.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/string_list.h"

namespace vesmarin {
namespace {

using namespace std::string_literals;

using vesmarin::testing::Fill;
using vesmarin::testing::ThrowsWithMessage;

// The input name and the three pieces expected from it. The letters a-z come back in upper case in
// prefix and suffix, and a name without digits has its whole text in the prefix, with number 0 and
// an empty suffix.
struct SplitCase {
  std::string name;
  std::string prefix;
  std::int32_t number;
  std::string suffix;
};

class SplitNameTest : public ::testing::TestWithParam<SplitCase> {};

// Only the first digit run becomes the number, and later digits stay in the suffix as text.
// "IMG_2.10.jpg" gives "IMG_", 2 and ".10.JPG".
TEST_P(SplitNameTest, CutsAtTheFirstDigitRun) {
  const SplitCase& c = GetParam();
  // The outputs start out non-empty so that a split which appends to them, or leaves an empty
  // piece unwritten, shows up: "12" must turn both strings from "old" into "".
  std::string prefix = "old", suffix = "old";
  // No split yields -1, because a minus sign belongs to the prefix ("A-5" gives "A-" and 5). A
  // number that was never written therefore cannot pass for the expected 0.
  std::int32_t number = -1;
  SplitName(c.name, prefix, number, suffix);
  EXPECT_EQ(prefix, c.prefix);
  EXPECT_EQ(number, c.number);
  EXPECT_EQ(suffix, c.suffix);
}

// 2147483647 is the largest number accepted, and leading zeros do not count towards the limit: the
// run "00000000002147483647" has 20 digits and still fits.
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

// A name whose first digit run exceeds 2147483647, and the exact message it must raise. The
// message quotes the run as written, leading zeros included, but not the text around it.
struct ConvertErrorCase {
  std::string name;
  std::string message;
};

class ConvertErrorTest : public ::testing::TestWithParam<ConvertErrorCase> {};

TEST_P(ConvertErrorTest, NamesTheWholeDigitRun) {
  const ConvertErrorCase& c = GetParam();
  // These values are neither pieces of the names below nor empty, so the checks after the throw
  // can tell that a failed split leaves all three outputs as they were, with no prefix written
  // ahead of the error.
  std::string prefix = "kept", suffix = "kept";
  std::int32_t number = 5;
  EXPECT_TRUE(ThrowsWithMessage<EConvertError>([&] { SplitName(c.name, prefix, number, suffix); },
                                               c.message))
      << c.name;
  EXPECT_EQ(prefix, "kept");
  EXPECT_EQ(number, 5);
  EXPECT_EQ(suffix, "kept");
  // "A1" is a valid partner, so the error can only come from the name under test. Trying it on
  // both sides shows that neither argument goes unchecked.
  EXPECT_THROW(CompareNames(c.name, "A1"), EConvertError);
  EXPECT_THROW(CompareNames("A1", c.name), EConvertError);
}

// The runs go from one past the limit to values that a wrapping 32-bit or 64-bit sum would take
// for small ones: 4294967296 is 2^32 and would wrap to 0. In the name ending in "y1", the valid
// second run does not rescue the first.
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

// Each pair is compared in both directions, so an order that is not antisymmetric fails even where
// the first direction is right. The last check holds the split-based comparison to the same table,
// since a later test uses it as the yardstick for CompareNames.
TEST_P(CompareNamesTest, RanksByPrefixNumberSuffix) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(CompareNames(c.first, c.second), c.expected) << c.first << " vs " << c.second;
  EXPECT_EQ(CompareNames(c.second, c.first), -c.expected) << c.second << " vs " << c.first;
  EXPECT_EQ(testing::CompareBySplit(c.first, c.second), c.expected);
}

// Prefixes compare as upper-cased bytes, then numbers by value, then suffixes as text. "AB1" ranks
// before "A_1" because B (0x42) is below the underscore (0x5F); folding to lower case would turn
// that round. "A.gif" ranks after "A1.gif" because its prefix is all of "A.GIF", which is longer
// than "A". "A1B10" ranks before "A1B9" because only the first run is a number. Bytes compare
// unsigned, so 0x80 is above 0x7F.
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
  // Names that differ only in letter case and leading zeros tie: both split into "A", 2 and
  // ".GIF".
  EXPECT_EQ(CustomCompare(list, 1, 2), 0);
  EXPECT_EQ(CustomCompare(list, 0, 0), 0);
}

// A list, the two positions to compare, and the message of the one failure that must surface.
// Positions may lie outside the list on purpose.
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
  // The base type Exception is expected because the cases mix conversion errors with list index
  // errors; the message tells them apart.
  EXPECT_TRUE(
      ThrowsWithMessage<Exception>([&] { CustomCompare(list, c.index1, c.index2); }, c.message));
}

// When both names are bad, the message shows which was read first: positions 0 and 1 report
// 3000000000, and the same list with 1 and 0 reports 4000000000.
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
  // A one followed by 999,999 zeros, which makes 1,000,000 digits, the count that the shortened
  // message below must state.
  const std::string run = "1" + std::string(999'999, '0');
  EXPECT_TRUE(ThrowsWithMessage<EConvertError>([&run] { CompareNames("A1", "A" + run + ".gif"); },
                                               "'" + run + "' is not a valid integer value"));
  // The error keeps the run whole, and shortens it on request for a line.
  try {
    CompareNames("A1", "A" + run + ".gif");
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& error) {
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both million-digit strings on a
    // failure.
    EXPECT_TRUE(error.Run() == run);
    // With a limit of 12, the message keeps the first 12 digits, a one and eleven zeros, then adds
    // the dots and the full digit count.
    EXPECT_EQ(error.ShortMessage(12),
              "'100000000000...' (1000000 digits) is not a valid integer value");
    // A limit equal to the run's length cuts nothing, so the short message is then the full one,
    // without dots or a count.
    EXPECT_TRUE(error.ShortMessage(run.size()) == error.Message());
  }
  // Leading zeros alone never overflow, however many.
  EXPECT_EQ(CompareNames("A" + std::string(1'000'000, '0') + "7", "A7"), 0);
}

// The in-place comparison agrees with comparing the SplitName pieces, results
// and errors alike, on names built to hit every branch.
TEST(CompareNamesTest, AgreesWithTheSplitForm) {
  std::vector<std::string> names = vesmarin::testing::GenerateNames(400, 7);
  // Fixed names for the edges: the empty name against "0" and "00", which tie with it, the values
  // on both sides of the 32-bit limit, bytes above 0x7F, and characters that sort next to the
  // letters.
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
  // Turns a result or a conversion error into one string, so that a single comparison covers both.
  // Since the message is part of it, two bad names must also fail on the same run in both forms.
  // The "error: " start keeps an error from ever equalling a number.
  auto outcome = [](auto compare, const std::string& a, const std::string& b) {
    try {
      return std::to_string(compare(a, b));
    } catch (const EConvertError& error) {
      return "error: " + error.Message();
    }
  };
  // CompareNames can also take a NumberLimit, so its bare name cannot be handed to a generic
  // lambda that calls with two arguments. This wrapper pins the two-argument call.
  auto inPlace = [](std::string_view a, std::string_view b) { return CompareNames(a, b); };
  // Goes through all ordered pairs, a name with itself included, so both argument orders are
  // covered.
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      ASSERT_EQ(outcome(inPlace, a, b), outcome(testing::CompareBySplit, a, b))
          << '"' << a << "\" vs \"" << b << '"';
    }
  }
}

// Numbers of any length: a long number, one that is all leading zeros, or
// several megabytes of digits.
std::string Digits(std::size_t count, char first, char rest) {
  // Digits(4, '1', '0') gives "1000". Zero is handled apart because count is unsigned: count - 1
  // would wrap to a huge length, and one digit would be returned where none was asked for.
  return count == 0 ? std::string() : first + std::string(count - 1, rest);
}

// A pair for the rule without an upper limit, where no digit run is an error. The label identifies
// the case briefly, since the names themselves can run to megabytes.
struct AnyLengthCase {
  const char* label;
  std::string first;
  std::string second;
  int expected;  // CompareNames(first, second, kAnyLength); the reverse is its negation
};

using testing::PrintTo;

class AnyLengthTest : public ::testing::TestWithParam<AnyLengthCase> {};

TEST_P(AnyLengthTest, RanksNumbersByTheirValue) {
  const AnyLengthCase& c = GetParam();
  EXPECT_EQ(CompareNames(c.first, c.second, NumberLimit::kAnyLength), c.expected);
  EXPECT_EQ(CompareNames(c.second, c.first, NumberLimit::kAnyLength), -c.expected);
  // The reference comparison must give the same rank from the table, because the pairwise test
  // further down relies on it as the definition.
  EXPECT_EQ(testing::CompareBySignificantDigits(c.first, c.second), c.expected);
}

const std::string kMillion = Digits(1'000'000, '1', '0');

// Leading zeros are dropped first, then the longer run wins, and runs of equal length compare
// digit by digit. "ThousandDigits" sets 10^999 against 10^999 - 1, neighbours in value that differ
// in length. In "MillionAgainstShort" the second text is twice as long but is worth only 9. In
// "LaterRunsAreText" the numbers are both 1, and ".9" beats ".1" as text although both later runs
// are long.
INSTANTIATE_TEST_SUITE_P(
    Pairs, AnyLengthTest,
    ::testing::Values(
        AnyLengthCase{"JustAboveInt32", "A2147483648", "A2147483647", 1},
        AnyLengthCase{"TenAgainstElevenDigits", "A9999999999", "A10000000000", -1},
        AnyLengthCase{"TenDigitsEqual", "A4294967296.gif", "a04294967296.GIF", 0},
        AnyLengthCase{"ElevenDigitsLastDiffers", "A12345678901", "A12345678902", -1},
        AnyLengthCase{"TwentyDigitsFirstDiffers", "x22345678901234567890", "x12345678901234567899",
                      1},
        AnyLengthCase{"TwentyDigitsOfZerosAndOne", "A00000000000000000001", "A1", 0},
        AnyLengthCase{"TwentyZeros", "A" + std::string(20, '0'), "A", 0},
        AnyLengthCase{"EpochMilliseconds", "log-1700000000123.txt", "log-1700000000124.txt", -1},
        AnyLengthCase{"FitsAgainstLong", "IMG_2147483647.jpg", "img_99999999999.JPG", -1},
        AnyLengthCase{"ThousandDigits", "n" + Digits(1000, '1', '0'), "n" + Digits(999, '9', '9'),
                      1},
        AnyLengthCase{"ThousandDigitsWithZeros",
                      "n" + std::string(500, '0') + Digits(1000, '5', '7'),
                      "N" + Digits(1000, '5', '7'), 0},
        AnyLengthCase{"MillionDigitsLastDiffers", "A" + kMillion + ".gif",
                      "A" + Digits(999'999, '1', '0') + "1.gif", -1},
        AnyLengthCase{"MillionDigitsFirstDiffers", "A" + Digits(1'000'000, '2', '0'),
                      "A" + Digits(1'000'000, '1', '9'), 1},
        AnyLengthCase{"MillionDigitsTie", "A" + std::string(1'000'000, '0') + kMillion + "x",
                      "a" + kMillion + "X", 0},
        AnyLengthCase{"MillionAgainstShort", "A" + kMillion,
                      "A" + std::string(2'000'000, '0') + "9", 1},
        // The prefixes decide before any number is read; the suffixes after.
        AnyLengthCase{"PrefixDecides", "B1", "A" + kMillion, 1},
        AnyLengthCase{"SuffixDecides", "A99999999999x", "A099999999999Y", -1},
        AnyLengthCase{"LaterRunsAreText", "A1.99999999999999", "A1.100000000000000", 1}),
    testing::LabelName{});

// With numbers of any length, names whose numbers fit rank as they do under
// the 32-bit rule, and every pair ranks as the definition ranks it.
TEST(AnyLengthTest, AgreesWithTheDefinitionAndWithTheInt32Rule) {
  std::vector<std::string> names = vesmarin::testing::GenerateNames(300, 11);
  // The runs lie on both sides of the limits where an implementation might change its method: 2^31
  // - 1 and 2^31, nine to eleven digits' worth of value, 2^64 and 2^64 + 1, zeros alone, and 64
  // against 65 digits.
  for (const std::string& run :
       {"2147483647"s, "2147483648"s, "02147483648"s, "9999999999"s, "10000000000"s,
        "18446744073709551616"s, "18446744073709551617"s, "000000000000000000000"s,
        Digits(64, '3', '1'), Digits(65, '1', '0')}) {
    // Each shape holds one percent sign, which the run replaces. "A0%z" puts one more zero ahead
    // of the run, so 2147483648 becomes "A02147483648z", and "A%.10" adds a second run that must
    // stay text.
    for (const char* shape : {"A%", "a%b", "%", "A%.10", "IMG_%.jpg", "A0%z"}) {
      std::string name = shape;
      name.replace(name.find('%'), 1, run);
      names.push_back(name);
    }
  }
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      const int anyLength = CompareNames(a, b, NumberLimit::kAnyLength);
      ASSERT_EQ(anyLength, testing::CompareBySignificantDigits(a, b))
          << '"' << a << "\" vs \"" << b << '"';
      int limited = 0;
      try {
        // Throws if either number is above 2147483647, even where the prefixes alone would settle
        // the order.
        limited = CompareNames(a, b, NumberLimit::kInt32);
      } catch (const EConvertError&) {
        // Such a pair has no rank under the 32-bit rule, so there is nothing to compare; its
        // any-length rank was already checked against the definition above.
        continue;
      }
      // Lifting the limit must not reorder names that were valid under it.
      ASSERT_EQ(limited, anyLength) << '"' << a << "\" vs \"" << b << '"';
    }
  }
}

}  // namespace
}  // namespace vesmarin
