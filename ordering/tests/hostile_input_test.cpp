// Input at the edges of what a user can paste: a million names, a 10 MB name,
// a million-digit run, every byte value, NUL inside a text, 100,000 blank
// lines, and a list built to make every partition of the quicksort as uneven
// as it can be. Each must give the right names in the right order, or the
// conversion error with its full message. Their time and memory are measured
// by bench/hostile, not here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "antiquicksort.h"
#include "counting_compare.h"
#include "expect_error.h"
#include "expect_ordered_permutation.h"
#include "list_names.h"
#include "name_generator.h"
#include "split_compare.h"
#include "test_labels.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

namespace vesmarin {
namespace {

using namespace std::string_literals;

using vesmarin::testing::IsOrderedPermutation;
using vesmarin::testing::Names;
using vesmarin::testing::PrintTo;
using vesmarin::testing::ThrowsWithMessage;

TEST(HugeListTest, MillionNamesSortIntoTheNaturalOrder) {
  const std::vector<std::string> names = testing::GenerateNames(1'000'000, 5);
  const std::string text = testing::JoinLines(names, "\r\n");
  TStringList list;
  list.SetText(text);
  ASSERT_EQ(list.Count(), 1'000'000);
  list.CustomSort(CustomCompare);
  EXPECT_TRUE(IsOrderedPermutation(Names(list), names, testing::CompareBySplit));
  EXPECT_EQ(list.Text().size(), text.size());
}

TEST(HugeListTest, MillionNamesSortIntoTheCollationOrder) {
  const std::vector<std::string> names = testing::GenerateNames(1'000'000, 6);
  TStringList list;
  list.SetLocale("en_US");
  list.SetText(testing::JoinLines(names));
  list.Sort();
  const Collation& collation = list.DefaultCollation();
  EXPECT_TRUE(IsOrderedPermutation(
      Names(list), names,
      [&collation](std::string_view a, std::string_view b) { return collation.Compare(a, b); }));
}

// Three names of 10 MB that differ only in their last byte, among short ones:
// kept whole through fill, both sorts and join, and ranked by that byte.
TEST(HugeNameTest, TenMegabyteNameKeepsItsPlace) {
  const std::string head(10 * 1024 * 1024 - 1, 'q');
  const std::string big = head + "b";
  const std::vector<std::string> names{"r1", head + "c", big, "Q1", head + "a", "q"};
  TStringList list;
  list.SetLocale("en_US");
  list.SetText(testing::JoinLines(names));
  // "Q" is a leading part of "QQ...", and digits collate before letters.
  const std::vector<std::string> expected{"q", "Q1", head + "a", big, head + "c", "r1"};
  list.CustomSort(CustomCompare);
  EXPECT_TRUE(Names(list) == expected);
  list.Sort();
  EXPECT_TRUE(Names(list) == expected);
  EXPECT_TRUE(list.Text() == testing::JoinLines(expected, "\r\n"));
}

TEST(HugeNameTest, TenMegabytesOfDigitsNameTheWholeRun) {
  const std::string digits(10 * 1024 * 1024, '7');
  EXPECT_TRUE(ThrowsWithMessage<EConvertError>([&digits] { CompareNames("x" + digits + "y", "a"); },
                                               "'" + digits + "' is not a valid integer value"));
}

struct DigitRunCase {
  const char* label;
  std::string run;      // the first digit run, after "A"
  std::string message;  // "" when it converts
};

class MillionDigitRunTest : public ::testing::TestWithParam<DigitRunCase> {};

// A run of a million digits is read once to its end: its value stops growing
// past the limit, its digits all go into the message; leading zeros never
// make it too large.
TEST_P(MillionDigitRunTest, ConvertsOrNamesTheWholeRun) {
  const DigitRunCase& c = GetParam();
  const std::string name = "A" + c.run + ".gif";
  if (c.message.empty()) {
    EXPECT_EQ(CompareNames(name, "a2147483647.GIF"), 0);
    EXPECT_EQ(CompareNames(name, "a2147483646.gif"), 1);
    return;
  }
  EXPECT_TRUE(ThrowsWithMessage<EConvertError>([&name] { CompareNames(name, "B1"); }, c.message));
  EXPECT_TRUE(ThrowsWithMessage<EConvertError>([&name] { CompareNames("B1", name); }, c.message));
  // In a list, the first comparison that reads it stops the sort.
  TStringList list;
  list.SetText("A1\n" + name + "\nA2\n");
  EXPECT_TRUE(
      ThrowsWithMessage<EConvertError>([&list] { list.CustomSort(CustomCompare); }, c.message));
}

std::string Run(std::size_t zeros, const std::string& digits, std::size_t nines = 0) {
  return std::string(zeros, '0') + digits + std::string(nines, '9');
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MillionDigitRunTest,
    ::testing::Values(DigitRunCase{"nines", Run(0, "", 1'000'000),
                                   "'" + Run(0, "", 1'000'000) + "' is not a valid integer value"},
                      DigitRunCase{"zeros_then_limit", Run(999'990, "2147483647"), ""},
                      DigitRunCase{
                          "zeros_then_above", Run(999'990, "2147483648"),
                          "'" + Run(999'990, "2147483648") + "' is not a valid integer value"},
                      // Too large from the eleventh digit on: the rest is only scanned.
                      DigitRunCase{"one_then_zeros", "1" + Run(999'999, ""),
                                   "'1" + Run(999'999, "") + "' is not a valid integer value"}),
    testing::LabelName{});

// Each byte value 1-255 but CR and LF as a one-byte name: digits first by
// value (their prefix is empty), then the others by their byte with a-z folded
// onto A-Z, bytes above 0x7F after all ASCII; the collation sort loses none.
TEST(EveryByteTest, OneByteNamesRankByFoldedByte) {
  std::string text;
  std::vector<std::string> names;
  for (int c = 1; c < 256; ++c) {
    if (c == '\r' || c == '\n') continue;
    names.emplace_back(1, static_cast<char>(c));
    text += names.back() + "\r\n";
  }
  TStringList list;
  list.SetText(text);
  list.CustomSort(CustomCompare);

  std::vector<int> expected;  // the folded byte of each position
  for (int c = '0'; c <= '9'; ++c) expected.push_back(c);
  for (int c = 1; c < 256; ++c) {
    if (c == '\r' || c == '\n' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) continue;
    expected.push_back(c);
    if (c >= 'A' && c <= 'Z') expected.push_back(c);  // its lower-case twin
  }
  const std::vector<std::string> sorted = Names(list);
  ASSERT_EQ(sorted.size(), expected.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    int folded = static_cast<unsigned char>(sorted[i][0]);
    if (folded >= 'a' && folded <= 'z') folded -= 0x20;
    EXPECT_EQ(folded, expected[i]) << "at " << i;
  }

  list.SetLocale("en_US");
  list.Sort();
  EXPECT_TRUE(testing::IsPermutation(Names(list), names));
}

// Every byte 1-255 inside the prefix and the suffix of longer names; the
// in-place order agrees with the split pieces on every pair.
TEST(EveryByteTest, InPlaceOrderAgreesWithThePieces) {
  std::vector<std::string> names;
  for (int c = 1; c < 256; ++c) {
    const char b = static_cast<char>(c);
    names.push_back("x"s + b + "7");
    names.push_back("x7"s + b);
    names.push_back("X07"s + b + "1");
  }
  for (const std::string& first : names) {
    for (const std::string& second : names) {
      ASSERT_EQ(CompareNames(first, second), testing::CompareBySplit(first, second))
          << testing::JoinLines({first, second});
    }
  }
}

// NUL ends a text even when a huge part follows it.
TEST(NulTest, EndsTheTextBeforeAnyLaterLine) {
  const std::string tail(1'000'000, 'z');
  TStringList list;
  list.SetText("A10\r\nA9\0"s + tail + "\r\nA1\r\n");
  list.CustomSort(CustomCompare);
  EXPECT_EQ(list.Text(), "A9\r\nA10\r\n");
}

struct BlankCase {
  const char* label;
  std::string lineEnd;
  int namesPerEnd;  // empty names each line end stands for
};

class BlankLinesTest : public ::testing::TestWithParam<BlankCase> {};

// 100,000 empty names among a few others, written with each kind of line end:
// they stay, tie with one another and order first in both orders.
TEST_P(BlankLinesTest, HundredThousandEmptyNamesStayAndOrderFirst) {
  const BlankCase& c = GetParam();
  const int blanks = 100'000;
  std::string text = "b2\r\n";
  for (int i = 0; i < blanks / c.namesPerEnd; ++i) text += c.lineEnd;
  text += "a1\nA\n";
  for (const bool natural : {true, false}) {
    TStringList list;
    list.SetLocale("en_US");
    list.SetText(text);
    ASSERT_EQ(list.Count(), blanks + 3);
    if (natural) {
      list.CustomSort(CustomCompare);
    } else {
      list.Sort();
    }
    const std::vector<std::string> names = Names(list);
    EXPECT_EQ(std::count(names.begin(), names.begin() + blanks, ""), blanks);
    EXPECT_TRUE((std::vector<std::string>(names.begin() + blanks, names.end()) ==
                 std::vector<std::string>{"A", "a1", "b2"}));
    std::string joined;
    for (int i = 0; i < blanks; ++i) joined += "\r\n";
    EXPECT_TRUE(list.Text() == joined + "A\r\na1\r\nb2\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(LineEnds, BlankLinesTest,
                         ::testing::Values(BlankCase{"crlf", "\r\n", 1}, BlankCase{"lf", "\n", 1},
                                           BlankCase{"cr", "\r", 1},
                                           BlankCase{"cr_crlf", "\r\r\n", 2}),
                         testing::LabelName{});

std::string AdversaryName(int rank) {
  char name[16];
  std::snprintf(name, sizeof name, "f%07d", rank);  // the same order in both sorts
  return name;
}

class AdversaryTest : public ::testing::TestWithParam<int> {};

// The input built against the quicksort's own steps: replayed as names, both
// sorts still finish in order, with a quadratic count of comparisons (a few
// times n log2 n on ordinary input) and the sort's pending parts on the heap.
TEST_P(AdversaryTest, MostUnevenPartitionsStillSortInOrder) {
  const int count = GetParam();
  const testing::Adversary adversary = testing::AntiQuicksort(count);
  ASSERT_GE(adversary.comparisons, std::int64_t{count} * count / 8);

  TStringList list;
  list.SetLocale("en_US");
  for (const int rank : adversary.values) list.Add(AdversaryName(rank));
  const testing::CountingCompare counted(CustomCompare);
  list.CustomSort(counted.Function());
  EXPECT_EQ(counted.Count(), adversary.comparisons);  // the very same steps
  for (int i = 0; i < count; ++i) ASSERT_EQ(list.Get(i), AdversaryName(i));

  list.Clear();
  for (const int rank : adversary.values) list.Add(AdversaryName(rank));
  list.Sort();
  for (int i = 0; i < count; ++i) ASSERT_EQ(list.Get(i), AdversaryName(i));
}

INSTANTIATE_TEST_SUITE_P(Sizes, AdversaryTest, ::testing::Values(2, 3, 100, 3000));

}  // namespace
}  // namespace vesmarin
