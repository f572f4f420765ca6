// The parallel sorts against the plain sequential ones: the same names in the
// same places, the same conversion error, the same notifications.
#include "vesmarin/parallel_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "list_names.h"
#include "name_generator.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

namespace vesmarin {
namespace {

using vesmarin::testing::Names;

using namespace std::string_literals;

// The list is cleared first, so the same list can be filled again between two sorts. Names go in
// one at a time through Add, which means a list already set to stay sorted places each name as it
// arrives.
void Fill(TStringList& list, const std::vector<std::string>& names) {
  list.Clear();
  for (const std::string& name : names) list.Add(name);
}

// Bytes that are not well-formed UTF-8: lone continuation bytes, truncated
// sequences, overlong forms, encoded surrogates, bytes never used.
const std::vector<std::string>& IllFormed() {
  // Built once and returned by reference. None of the pieces contains a NUL, so the plain literals
  // lose no bytes.
  static const std::vector<std::string> pieces{
      "\x80",         "\xbf\xbf",         "\xc3",         "\xe2\x82",
      "\xf0\x9f\x98", "\xc0\xaf",         "\xe0\x80\xaf", "\xed\xa0\x80",
      "\xed\xbf\xbf", "\xf4\x90\x80\x80", "\xfe",         "\xff\xff"};
  return pieces;
}

// Generated names; with `illFormed`, one in ten gets a piece of ill-formed
// UTF-8 at a random place.
std::vector<std::string> Generated(std::size_t count, std::uint64_t seed, double variants,
                                   bool illFormed) {
  // The share of variants decides how many names tie. Ties matter here because their final places
  // depend on the exact steps of the sort, not on the comparison alone.
  std::vector<std::string> names =
      testing::GenerateNames(count, seed, testing::NameMix{0.1, variants});
  if (illFormed) {
    // Seeded like the names, so a failing case produces the same damaged names on the next run.
    std::mt19937_64 random(seed);
    for (std::string& name : names) {
      if (random() % 10 != 0) continue;
      const std::string& piece = IllFormed()[random() % IllFormed().size()];
      // The + 1 allows a piece at the very end and keeps the modulus above zero for an empty name:
      // size 0 gives position 0, size 5 gives positions 0 to 5.
      name.insert(random() % (name.size() + 1), piece);
    }
  }
  return names;
}

// One input for both parameterized sort tests. The count, seed, variants and illFormed fields fix
// the names completely, while threads goes unchanged to the parallel sort and must not affect the
// result.
struct ListCase {
  const char* label;
  std::size_t count;
  std::uint64_t seed;
  double variants;  // share of names that tie with an earlier one
  bool illFormed;
  unsigned threads;
};

// GoogleTest finds this overload through the argument's namespace and prints the label when a case
// fails, instead of the raw bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* out) {
  *out << c.label;
}

// The label becomes part of the test's name, so labels must be unique, not empty, and made of
// letters and digits.
std::string CaseName(const ::testing::TestParamInfo<ListCase>& info) {
  return info.param.label;
}

// From 4096 names on the sorts use several threads, one for every 2048 names
// at most; below, one.
const ListCase kLists[] = {
    {"Empty", 0, 1, 0.0, false, 4},
    {"OneName", 1, 2, 0.0, false, 4},
    {"TwoNames", 2, 3, 0.5, false, 4},
    {"Small", 300, 4, 0.3, false, 1},
    {"SmallAllCores", 6000, 5, 0.5, true, 0},
    {"LargeOneThread", 40000, 6, 0.15, false, 1},
    {"LargeTwoThreads", 40000, 7, 0.6, true, 2},
    {"LargeManyTies", 100000, 8, 0.8, false, 8},
    {"LargeIllFormed", 70000, 9, 0.3, true, 13},
};

class ParallelCustomSortTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ParallelCustomSortTest, PutsEveryNameWhereTheSequentialSortDoes) {
  const ListCase& c = GetParam();
  const std::vector<std::string> names = Generated(c.count, c.seed, c.variants, c.illFormed);
  TStringList sequential, parallel;
  // Both lists start from the same names in the same order. This is essential, as names that tie
  // may end up elsewhere when the starting order differs.
  Fill(sequential, names);
  Fill(parallel, names);
  sequential.CustomSort(CustomCompare);
  ParallelCustomSort(parallel, c.threads);
  // Names are compared byte for byte, so two tied names in swapped places, such as a1.gif and
  // A1.gif, fail the test although both orders are sorted.
  EXPECT_EQ(Names(parallel), Names(sequential));
}

INSTANTIATE_TEST_SUITE_P(Lists, ParallelCustomSortTest, ::testing::ValuesIn(kLists), CaseName);

struct LocaleCase {
  const char* label;
  const char* locale;
  bool caseSensitive;
};

// Combine pairs each list with each locale: 9 lists and 4 locales give 36 cases.
class ParallelDefaultSortTest : public ::testing::TestWithParam<std::tuple<ListCase, LocaleCase>> {
};

TEST_P(ParallelDefaultSortTest, PutsEveryNameWhereTheSequentialSortDoes) {
  const auto& [c, locale] = GetParam();
  const std::vector<std::string> names = Generated(c.count, c.seed, c.variants, c.illFormed);
  TStringList sequential, parallel;
  // The default comparison takes its locale and case rule from the list it sorts, so both lists
  // need the same settings or they would be ranked by different rules.
  for (TStringList* list : {&sequential, &parallel}) {
    list->SetLocale(locale.locale);
    list->SetCaseSensitive(locale.caseSensitive);
    Fill(*list, names);
  }
  sequential.Sort();
  ParallelDefaultSort(parallel, c.threads);
  EXPECT_EQ(Names(parallel), Names(sequential));
}

const LocaleCase kLocales[] = {
    {"English", "en_US", false},
    {"Root", "", false},
    {"Swedish", "sv", false},
    {"GermanCaseSensitive", "de_DE", true},
};

INSTANTIATE_TEST_SUITE_P(Lists, ParallelDefaultSortTest,
                         ::testing::Combine(::testing::ValuesIn(kLists),
                                            ::testing::ValuesIn(kLocales)),
                         [](const auto& param) {
                           // The first label is made a std::string because two char pointers
                           // cannot be added. Small and Root give SmallRoot.
                           return std::string(std::get<0>(param.param).label) +
                                  std::get<1>(param.param).label;
                         });

// Names whose keys are easy to get wrong: prefixes that are leading parts of
// one another, NUL and other control bytes, prefixes longer than 8 bytes,
// letters around the digits, accents, ill-formed UTF-8, ties by case and by
// leading zeros.
std::vector<std::string> TrickyNames() {
  // The s suffix keeps bytes from a NUL on: "A\0"s has two bytes, while the plain literal would
  // end after A. A digit after a hex escape stands in its own literal, since the escape would
  // otherwise swallow it; after \0 a digit would likewise be read as part of an octal escape. No
  // digit run exceeds 2147483647, because a larger one would end the custom sort with an error.
  std::vector<std::string> names{"",
                                 "0",
                                 "00",
                                 "A",
                                 "a",
                                 "A0",
                                 "A.gif",
                                 "A1.gif",
                                 "a1.GIF",
                                 "A01.gif",
                                 "A2147483647.gif",
                                 "A\0"s,
                                 "A\0B1"s,
                                 "A\x01",
                                 "A 5",
                                 "A-5",
                                 "A_1",
                                 "AB1",
                                 "ABCDEFGH",
                                 "ABCDEFGH1",
                                 "abcdefgh1x",
                                 "ABCDEFGHI1",
                                 "ABCDEFGHIJKLMNOP7q",
                                 "abcdefghijklmnop7Q",
                                 "ABCDEFG",
                                 "ABCDEFG\0"s,
                                 "A1B10",
                                 "A1B9",
                                 "a1.10",
                                 "A1.9",
                                 "10abc",
                                 "abc",
                                 "\t1",
                                 " x",
                                 "\xc3\xa4"
                                 "1",
                                 "\xc3\x84"
                                 "1",
                                 "caf\xc3\xa9",
                                 "CAFE",
                                 "cafe",
                                 "\xff",
                                 "\xef\xbf\xbd",
                                 "A\xed\xa0\x80"
                                 "1",
                                 "A\xc3"
                                 "1",
                                 "A\xc3\xc3"
                                 "1",
                                 "A\xe2\x82"
                                 "1",
                                 "~~~~~~~~~~~~1"};
  // Around 11 and 12 bytes of prefix, with zero bytes before and after 12.
  for (const std::string& name :
       {"ABCDEFGHIJK1"s, "abcdefghijk"s, "ABCDEFGHIJK0"s, "ABCDEFGHIJK2147483647"s,
        "ABCDEFGHIJK2147483646x"s, "ABCDEFGHIJKL1"s, "ABCDEFGHIJKL"s, "abcdefghijkl0x"s,
        "ABCDEFGHIJ\0"s + "1", "ABCDEFGHIJKLM\0"s + "5", "ABCDEFGHIJKLM5"s, "ABCDEFGHIJKLM"s, "\0"s,
        "\0"
        "1"s,
        "ABCDEFGHIJKLMNOPQ1"s, "ABCDEFGHIJKLMNOPQ"s}) {
    names.push_back(name);
  }
  // The letters put each piece inside a name, so a truncated sequence is followed by an ordinary
  // byte rather than by the end of the name.
  for (const std::string& piece : IllFormed()) names.push_back("x" + piece + "y");
  return names;
}

// Shuffled copies of the tricky names, each several times, sorted both ways.
TEST(ParallelSortTest, TrickyNamesRankAsTheirComparisonsRankThem) {
  std::vector<std::string> names;
  for (int copy = 0; copy < 3; ++copy) {
    const std::vector<std::string> tricky = TrickyNames();
    // With three copies, every name has at least two others that tie with it.
    names.insert(names.end(), tricky.begin(), tricky.end());
  }
  std::mt19937_64 random(42);
  for (int round = 0; round < 200; ++round) {
    // Each round shuffles the order left by the round before, so the 200 rounds work through a
    // chain of different starting orders.
    std::shuffle(names.begin(), names.end(), random);
    TStringList sequential, parallel;
    Fill(sequential, names);
    Fill(parallel, names);
    sequential.CustomSort(CustomCompare);
    ParallelCustomSort(parallel, 1);
    // ASSERT ends the test at the first round that differs, since later rounds would only repeat
    // long listings.
    ASSERT_EQ(Names(parallel), Names(sequential)) << "custom order, round " << round;

    for (TStringList* list : {&sequential, &parallel}) {
      list->SetLocale("en_US");
      // After the custom sort the lists no longer hold the shuffled order. Refilling them lets the
      // default sort start from it too, ties included.
      Fill(*list, names);
    }
    sequential.Sort();
    ParallelDefaultSort(parallel, 1);
    ASSERT_EQ(Names(parallel), Names(sequential)) << "default order, round " << round;
  }
}

struct ErrorCase {
  const char* label;
  std::size_t count;
  // Positions that get a number too large, with the digit run to put there.
  std::vector<std::pair<std::size_t, std::string>> bad;
  unsigned threads;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
  *out << c.label;
}

class ParallelSortErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Gives the message of the conversion error, or nothing when the sort finishes. Exceptions of
// other types pass through and fail the calling test.
std::optional<std::string> ConvertErrorOf(const std::function<void()>& sort) {
  try {
    sort();
  } catch (const EConvertError& error) {
    return error.Message();
  }
  return std::nullopt;
}

TEST_P(ParallelSortErrorTest, RaisesTheSequentialSortsError) {
  const ErrorCase& c = GetParam();
  std::vector<std::string> names = Generated(c.count, 11, 0.4, false);
  // Positions count from 0 in the unsorted list and must be below count, as the index is not
  // checked. The run 3000000000 gives IMG_3000000000.jpg.
  for (const auto& [position, run] : c.bad) names[position] = "IMG_" + run + ".jpg";
  TStringList sequential, parallel;
  Fill(sequential, names);
  Fill(parallel, names);
  // With several bad names, the one reported depends on which comparison comes first, so the
  // sequential sort supplies the expected message.
  const auto expected = ConvertErrorOf([&] { sequential.CustomSort(CustomCompare); });
  // Without this check, two sorts that both finished would compare equal and the case would pass
  // without any error raised.
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(ConvertErrorOf([&] { ParallelCustomSort(parallel, c.threads); }), expected);
  // Compared with the input and not with the sequential list, which may already have exchanged
  // some names before its error. A failed parallel sort must leave the order untouched.
  EXPECT_EQ(Names(parallel), names);
}

// The first pivot is the middle index rounded down: (0 + 1000) / 2 = 500 for 1001 names and (0 +
// 49999) / 2 = 24999 for 50000. Those cases put a bad name exactly there and another near the
// start, to see which one is reported.
INSTANTIATE_TEST_SUITE_P(
    Lists, ParallelSortErrorTest,
    ::testing::Values(
        ErrorCase{"TwoNamesFirst", 2, {{0, "2147483648"}}, 1},
        ErrorCase{"TwoNamesBoth", 2, {{0, "99999999999"}, {1, "0004294967296"}}, 1},
        ErrorCase{"AtThePivot", 1001, {{500, "3000000000"}, {0, "2147483648"}}, 1},
        ErrorCase{"FirstAndLast", 50000, {{0, "4294967296"}, {49999, "2147483648"}}, 8},
        ErrorCase{"PivotOfALargeList", 50000, {{24999, "00099999999999"}, {3, "5000000000"}}, 8},
        ErrorCase{"NearTheEnd", 60000, {{59990, "2147483648"}}, 4},
        ErrorCase{"ManyBad",
                  80000,
                  {{17, "2147483648"},
                   {40000, "9999999999"},
                   {79000, "12345678901"},
                   {123, "5555555555"}},
                  15}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(ParallelSortTest, RaisesOneChangeBeginAndOneChangeEnd) {
  for (bool fails : {false, true}) {
    std::vector<std::string> names = Generated(30000, 12, 0.2, false);
    if (fails) names[100] = "A99999999999";
    for (bool custom : {true, false}) {
      // Only the custom order converts digit runs to numbers; the default order ranks them as
      // text, so the oversized number is no error there. Three of the four combinations run.
      if (fails && !custom) continue;
      TStringList list;
      Fill(list, names);
      std::string events;
      // The listeners are attached after Fill, because each Add outside a bracket would notify as
      // well and spoil the record.
      list.SetOnChanging([&] { events += "begin "; });
      list.SetOnChange([&] { events += "end "; });
      try {
        custom ? ParallelCustomSort(list, 4) : ParallelDefaultSort(list, 4);
      } catch (const EConvertError&) {
        EXPECT_TRUE(fails);
      }
      // The same single pair is expected after an error, so the closing notification has to be
      // sent while the exception leaves the sort.
      EXPECT_EQ(events, "begin end ")
          << (custom ? "custom" : "default") << (fails ? ", failing" : "");
    }
  }
}

TEST(ParallelSortTest, KeptSortedListStaysAsItIs) {
  TStringList list;
  list.SetSorted(true);
  // The list is already set to stay sorted, so Add places these names in the default order. The
  // last one would raise a conversion error in any custom comparison, which shows that the sort
  // returns without comparing.
  Fill(list, {"b10", "B2", "a1", "99999999999"});
  const std::vector<std::string> before = Names(list);
  ParallelCustomSort(list, 2);
  EXPECT_EQ(Names(list), before);
  ParallelDefaultSort(list, 2);
  EXPECT_EQ(Names(list), before);
}

}  // namespace
}  // namespace vesmarin
