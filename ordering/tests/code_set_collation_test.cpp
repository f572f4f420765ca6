// The collation of names in a code set other than UTF-8: each name ranks as
// its Unicode form ranks, a byte sequence the code set cannot map as U+FFFD,
// and the sort keys rank as the comparison does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "escaped.h"
#include "quicksort.h"
#include "sort_keys.h"
#include "test_labels.h"
#include "vesmarin/collation.h"
#include "vesmarin/name_sort.h"

namespace vesmarin {
namespace {

using testing::CompareKeys;
using testing::KeyOf;
using testing::PrintTo;
using testing::Quoted;

// A name in the code set, and the same name in UTF-8.
struct Spelling {
  std::string bytes;
  std::string utf8;
};

struct CodeSetCase {
  const char* label;
  const char* codeSet;
  const char* locale;
  std::vector<Spelling> names;
};

class CodeSetCollationTest : public ::testing::TestWithParam<CodeSetCase> {};

// Every pair ranks as the UTF-8 forms rank, each key is the key of the UTF-8
// form, and keys rank as Compare ranks; a clone does the same.
TEST_P(CodeSetCollationTest, RanksAsTheUnicodeFormsRank) {
  const CodeSetCase& c = GetParam();
  const auto utf8 = MakeCollation(c.locale, false);
  const auto original = MakeCollation(c.locale, false, c.codeSet);
  const auto clone = original->Clone();
  for (const Collation* coded : {original.get(), clone.get()}) {
    for (const Spelling& a : c.names) {
      const std::vector<std::uint8_t> key = KeyOf(*coded, a.bytes);
      ASSERT_FALSE(key.empty()) << Quoted(a.bytes);
      EXPECT_EQ(key, KeyOf(*utf8, a.utf8)) << Quoted(a.bytes);
      for (const Spelling& b : c.names) {
        const int order = coded->Compare(a.bytes, b.bytes);
        EXPECT_EQ(order, utf8->Compare(a.utf8, b.utf8))
            << Quoted(a.bytes) << " vs " << Quoted(b.bytes);
        EXPECT_EQ(CompareKeys(key, KeyOf(*coded, b.bytes)), order)
            << Quoted(a.bytes) << " vs " << Quoted(b.bytes);
      }
    }
  }
}

const std::vector<Spelling> kLatin1{{"a", "a"},
                                    {"e", "e"},
                                    {"z", "z"},
                                    {"\xe9", "\xc3\xa9"},
                                    {"\xc9", "\xc3\x89"},
                                    {"\xc4", "\xc3\x84"},
                                    {"\xe4", "\xc3\xa4"},
                                    {"\xf6", "\xc3\xb6"},
                                    {"\xd6l", "\xc3\x96l"},
                                    {"\xe5", "\xc3\xa5"},
                                    {"\xdf", "\xc3\x9f"},
                                    {"ss", "ss"},
                                    {"\xfe", "\xc3\xbe"},
                                    {"\xc9t\xe9", "\xc3\x89t\xc3\xa9"},
                                    {"\xe9t\xe9 2", "\xc3\xa9t\xc3\xa9 2"},
                                    {"", ""}};

// U+FFFD in UTF-8.
#define REPLACEMENT "\xef\xbf\xbd"

INSTANTIATE_TEST_SUITE_P(
    CodeSets, CodeSetCollationTest,
    ::testing::Values(CodeSetCase{"Latin1Swedish", "ISO-8859-1", "sv", kLatin1},
                      CodeSetCase{"Latin1German", "ISO-8859-1", "de", kLatin1},
                      CodeSetCase{"Latin1Root", "iso88591", "", kLatin1},
                      CodeSetCase{"Latin9French",
                                  "ISO-8859-15",
                                  "fr",
                                  {{"\xa4", "\xe2\x82\xac"},
                                   {"\xbd", "\xc5\x93"},
                                   {"\xbc", "\xc5\x92"},
                                   {"oe", "oe"},
                                   {"\xa6", "\xc5\xa0"},
                                   {"s", "s"},
                                   {"\xe9", "\xc3\xa9"}}},
                      CodeSetCase{"Windows1252",
                                  "CP1252",
                                  "en_US",
                                  {{"\x80", "\xe2\x82\xac"},
                                   {"\x9a", "\xc5\xa1"},
                                   {"\x8a", "\xc5\xa0"},
                                   {"s", "s"},
                                   {"\x93x\x94", "\xe2\x80\x9cx\xe2\x80\x9d"},
                                   {"\xe9", "\xc3\xa9"}}},
                      // KOI8-R's letters are not in alphabetical byte order.
                      CodeSetCase{"Koi8Russian",
                                  "KOI8-R",
                                  "ru",
                                  {{"\xc1", "\xd0\xb0"},
                                   {"\xc2", "\xd0\xb1"},
                                   {"\xd7", "\xd0\xb2"},
                                   {"\xc7", "\xd0\xb3"},
                                   {"\xc4", "\xd0\xb4"},
                                   {"\xc5", "\xd0\xb5"},
                                   {"\xa3", "\xd1\x91"},
                                   {"\xd6", "\xd0\xb6"},
                                   {"\xe1", "\xd0\x90"},
                                   {"\xf7", "\xd0\x92"},
                                   {"z", "z"}}},
                      CodeSetCase{"EucJapanese",
                                  "EUC-JP",
                                  "ja",
                                  {{"\xa4\xa2", "\xe3\x81\x82"},
                                   {"\xa4\xa4", "\xe3\x81\x84"},
                                   {"\xa5\xa2", "\xe3\x82\xa2"},
                                   {"\xb0\xa1", "\xe4\xba\x9c"},
                                   {"\x8e\xb1", "\xef\xbd\xb1"},
                                   {"a", "a"},
                                   // A lead byte without its trail byte, and an unassigned
                                   // pair: ICU's own substitute here, U+001A, would be
                                   // ignored and tie a\xa4 with a.
                                   {"a\xa4", "a" REPLACEMENT},
                                   {"\xa4"
                                    "b",
                                    REPLACEMENT "b"},
                                   {"\x8e", REPLACEMENT},
                                   {"\xa9\xa1", REPLACEMENT}}},
                      // ISO-8859-8 leaves 0xA1 and 0xBF unassigned.
                      CodeSetCase{"UnmappableHebrew",
                                  "ISO-8859-8",
                                  "he",
                                  {{"x\xbfy", "x" REPLACEMENT "y"},
                                   {"xy", "xy"},
                                   {"x\xe0y", "x\xd7\x90y"},
                                   {"\xa1", REPLACEMENT},
                                   {"\xa1\xbf", REPLACEMENT REPLACEMENT},
                                   {"x\x1ay", "x\x1ay"}}}),
    testing::LabelName{});

struct PairCase {
  const char* label;
  const char* codeSet;
  const char* locale;
  bool caseSensitive;
  std::string first;
  std::string second;
  int expected;  // Compare(first, second); the reverse is its negation
};

class CodeSetPairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(CodeSetPairTest, Compares) {
  const PairCase& c = GetParam();
  const auto collation = MakeCollation(c.locale, c.caseSensitive, c.codeSet);
  EXPECT_EQ(collation->Compare(c.first, c.second), c.expected);
  EXPECT_EQ(collation->Compare(c.second, c.first), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CodeSetPairTest,
    ::testing::Values(
        // Letter case ties unless asked for; lower case first when it counts.
        PairCase{"CaseIgnored", "ISO-8859-1", "fr", false, "\xc9t\xe9", "\xe9T\xc9", 0},
        PairCase{"CaseCounts", "ISO-8859-1", "fr", true, "\xe9", "\xc9", -1},
        PairCase{"AccentCounts", "ISO-8859-1", "fr", false, "e", "\xe9", -1},
        PairCase{"SwedishRingAfterZ", "ISO-8859-1", "sv", false, "\xe5", "z", 1},
        PairCase{"EnglishRingBeforeZ", "ISO-8859-1", "en_US", false, "\xe5", "z", -1},
        PairCase{"Koi8AlphabetNotBytes", "KOI8-R", "ru", false, "\xd7", "\xc7", -1},
        PairCase{"Koi8CaseIgnored", "KOI8-R", "ru", false, "\xe1\xf7", "\xc1\xd7", 0},
        // UTF-8 bytes in Latin-1 are two letters: A-tilde and a section sign.
        PairCase{"Latin1ReadsNoUtf8", "ISO-8859-1", "sv", false, "\xc3\xa5", "z", -1},
        // UTF-8, ASCII and code sets ICU does not know read as UTF-8.
        PairCase{"Utf8", "UTF-8", "sv", false, "\xc3\xa5", "z", 1},
        PairCase{"Utf8Alias", "utf8", "sv", false, "\xc3\xa5", "z", 1},
        PairCase{"AsciiOfTheCLocale", "ANSI_X3.4-1968", "sv", false, "\xc3\xa5", "z", 1},
        PairCase{"UnknownCodeSet", "no-such-code-set", "sv", false, "\xc3\xa5", "z", 1},
        PairCase{"EmptyCodeSet", "", "sv", false, "\xc3\xa5", "z", 1},
        PairCase{"Utf8IllFormedAsReplacement", "UTF-8", "en_US", false, "\xff", REPLACEMENT, 0}),
    testing::LabelName{});

// Names of a few Latin-1 and Hebrew bytes, unmappable ones and case twins
// among them, on several threads: the collation sort's keys give the order of
// the list's quicksort with Compare, and a stable sort's order.
TEST(CodeSetSortTest, KeysGiveTheOrderOfCompare) {
  const char* const pieces[] = {"a", "A", "\xe0", "\xbf", "\xe9", "\xc9", "b", "1", "\xa1", " "};
  std::mt19937_64 random(5);
  std::vector<std::string> names(5000);
  for (std::string& name : names) {
    for (std::size_t k = 1 + random() % 5; k > 0; --k) name += pieces[random() % 10];
  }
  const std::vector<std::string_view> views(names.begin(), names.end());
  const auto collation = MakeCollation("he", false, "ISO-8859-8");

  std::vector<std::uint32_t> expected(names.size());
  std::iota(expected.begin(), expected.end(), 0u);
  detail::QuickSort(
      0, static_cast<int>(names.size()) - 1,
      [&](int i, int pivot) {
        return collation->Compare(names[expected[static_cast<std::size_t>(i)]],
                                  names[expected[static_cast<std::size_t>(pivot)]]);
      },
      [&](int i, int j) {
        std::swap(expected[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(j)]);
      });
  auto inOrder = [&](const std::vector<std::uint32_t>& order) {
    std::vector<std::string> sorted;
    for (const std::uint32_t position : order) sorted.push_back(names[position]);
    return sorted;
  };
  EXPECT_EQ(inOrder(CollationSortOrder(views, *collation, {4, false})), inOrder(expected));

  std::iota(expected.begin(), expected.end(), 0u);
  std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    return collation->Compare(names[a], names[b]) < 0;
  });
  EXPECT_EQ(CollationSortOrder(views, *collation, {4, true}), expected);
}

}  // namespace
}  // namespace vesmarin
