// The collation order as any sound case-insensitive collation gives it, on
// every platform: letter case ties, accented letters sort beside their base
// letters, every name has one place in a total order, the sort keys rank as
// the comparison does, and bytes that are not UTF-8 read as U+FFFD.
#include "vesmarin/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "escaped.h"
#include "has_collation_test.h"
#include "sort_keys.h"
#include "test_labels.h"

namespace vesmarin {
namespace {

using namespace std::string_literals;
using testing::CompareKeys;
using testing::HasCollationTest;
using testing::KeyOf;
using testing::LocaleNameCase;
using testing::PrintTo;
using testing::Quoted;

// U+FFFD in UTF-8.
#define REPLACEMENT "\xef\xbf\xbd"

// Compare gives any result but 0.
constexpr int kDiffer = 2;

struct PairCase {
  const char* label;
  std::string first;
  std::string second;
  int expected;  // Compare(first, second), or kDiffer; the reverse is its negation
};

class SoundCollationTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(SoundCollationTest, RanksThePair) {
  const PairCase& c = GetParam();
  const auto collation = MakeCollation("en_US", false);
  const int order = collation->Compare(c.first, c.second);
  if (c.expected == kDiffer) {
    EXPECT_TRUE(order == -1 || order == 1) << order;
  } else {
    EXPECT_EQ(order, c.expected);
  }
  EXPECT_EQ(collation->Compare(c.second, c.first), -order);
  EXPECT_EQ(CompareKeys(KeyOf(*collation, c.first), KeyOf(*collation, c.second)), order);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SoundCollationTest,
    ::testing::Values(
        // Letter case ties, in ASCII and beyond it.
        PairCase{"LowerAndUpper", "a", "A", 0}, PairCase{"CaseOfAName", "A1.gif", "a1.gif", 0},
        PairCase{"CaseOfAccented", "\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\xa9", 0},
        PairCase{"CaseOfAWord",
                 "\xc3\x89"
                 "CLAIR",
                 "\xc3\xa9"
                 "clair",
                 0},
        // Accents count, below the letters: e-acute sorts right after e.
        PairCase{"AccentAfterBase", "e", "\xc3\xa9", -1},
        PairCase{"AccentLast", "cote", "c\xc3\xb4te", -1},
        PairCase{"AccentAfterPlainWord", "eclair",
                 "\xc3\xa9"
                 "clair",
                 -1},
        PairCase{"LettersBeforeAccents",
                 "\xc3\xa9"
                 "clair",
                 "eclairs", -1},
        PairCase{"AccentBeforeNextLetter",
                 "\xc3\xa9"
                 "clair",
                 "f", -1},
        // Among the E names, not among the A names as the ANSI code page would
        // read its bytes (A-tilde, copyright sign).
        PairCase{"NotAmongTheA",
                 "\xc3\xa9"
                 "clair",
                 "azur", 1},
        PairCase{"NotAmongTheCapitalA",
                 "\xc3\x89"
                 "clair",
                 "Azur", 1},
        PairCase{"AfterD",
                 "\xc3\xa9"
                 "clair",
                 "d", 1},
        // Characters, digit by digit: the collation order puts A100A before A11.
        PairCase{"DigitByDigit", "A100A.gif", "A11.gif", -1},
        PairCase{"Dictionary", "abc", "ABD", -1}, PairCase{"EmptyFirst", "", "a", -1},
        // Characters beyond U+FFFF, a surrogate pair in UTF-16, are read whole.
        PairCase{"BeyondTheBmp", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x81", kDiffer}),
    testing::LabelName{});

TEST(SoundCollationTest, CaseSensitiveCollationTellsCaseApart) {
  const auto collation = MakeCollation("en_US", true);
  EXPECT_NE(collation->Compare("a", "A"), 0);
  EXPECT_EQ(collation->Compare("a", "A"), -collation->Compare("A", "a"));
  EXPECT_NE(CompareKeys(KeyOf(*collation, "a"), KeyOf(*collation, "A")), 0);
  // Letter case counts below the letters themselves.
  EXPECT_EQ(collation->Compare("A", "b"), -1);
  EXPECT_EQ(collation->Compare("a", "B"), -1);
}

// Names of many kinds: case twins, accents precomposed and combining,
// punctuation, digits, control bytes and NUL, other scripts, characters beyond
// U+FFFF, U+FFFD and bytes that read as it, long names, and a character
// whose system key holds a zero byte on some platforms (U+0385).
const std::vector<std::string>& MixedNames() {
  static const std::vector<std::string> names{"",
                                              "a",
                                              "A",
                                              "b",
                                              "B",
                                              "ab",
                                              "aB",
                                              "a b",
                                              "a-b",
                                              "ab-",
                                              "a'b",
                                              "a_b",
                                              "a.b",
                                              "a1",
                                              "a01",
                                              "A2.gif",
                                              "A10.gif",
                                              "a11.gif",
                                              "A100A.gif",
                                              "0",
                                              "9",
                                              "e",
                                              "E",
                                              "\xc3\xa9",
                                              "\xc3\x89",
                                              "e\xcc\x81",
                                              "\xc3\xa9"
                                              "clair",
                                              "eclair",
                                              "ECLAIR",
                                              "\xc3\xa8",
                                              "\xc3\xaa",
                                              "f",
                                              "\xc3\x9f",
                                              "ss",
                                              "\xc3\xa5",
                                              "\xc3\xa4",
                                              "z",
                                              "Z",
                                              "\xce\xb1",
                                              "\xce\x91",
                                              "\xd0\xb0",
                                              "\xd7\x90",
                                              "\xe4\xb8\x80",
                                              "\xe3\x81\x82",
                                              "\xf0\x9f\x98\x80",
                                              "\xf0\x90\x8c\xb0",
                                              "\xce\x85",
                                              "a\xce\x85",
                                              "\x01",
                                              "\t",
                                              "a\0b"s,
                                              "\0"s,
                                              REPLACEMENT,
                                              "\xff",
                                              "a\xff",
                                              "a\xc3",
                                              "\xed\xa0\x80",
                                              std::string(300, 'x'),
                                              std::string(300, 'x') + "-",
                                              std::string(299, 'x') + "y",
                                              "~",
                                              "!",
                                              " "};
  return names;
}

// For names that compare in a total order, every pair of them ranks one way,
// the keys rank them the same way, and ties and ranks never contradict one
// another across three names.
void ExpectTotalOrder(const Collation& collation) {
  const std::vector<std::string>& names = MixedNames();
  const std::size_t n = names.size();
  std::vector<std::vector<std::uint8_t>> keys;
  for (const std::string& name : names) {
    keys.push_back(KeyOf(collation, name));
    const std::vector<std::uint8_t>& key = keys.back();
    ASSERT_FALSE(key.empty()) << Quoted(name);
    EXPECT_EQ(std::find(key.begin(), key.end(), 0), key.end() - 1)
        << Quoted(name) << ": the key must end with its only zero byte";
  }
  std::vector<std::vector<int>> order(n, std::vector<int>(n));
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      order[a][b] = collation.Compare(names[a], names[b]);
      ASSERT_TRUE(order[a][b] >= -1 && order[a][b] <= 1)
          << Quoted(names[a]) << " vs " << Quoted(names[b]) << ": " << order[a][b];
      EXPECT_EQ(CompareKeys(keys[a], keys[b]), order[a][b])
          << Quoted(names[a]) << " vs " << Quoted(names[b]);
    }
    EXPECT_EQ(order[a][a], 0) << Quoted(names[a]);
  }
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      ASSERT_EQ(order[a][b], -order[b][a]) << Quoted(names[a]) << " vs " << Quoted(names[b]);
      if (order[a][b] > 0) continue;
      for (std::size_t c = 0; c < n; ++c) {
        if (order[b][c] > 0) continue;
        // a <= b <= c: a <= c, and a < c unless both are ties.
        const int expected = order[a][b] == 0 && order[b][c] == 0 ? 0 : -1;
        ASSERT_EQ(order[a][c], expected)
            << Quoted(names[a]) << " <= " << Quoted(names[b]) << " <= " << Quoted(names[c]);
      }
    }
  }
}

TEST(TotalOrderTest, CaseInsensitive) {
  const auto collation = MakeCollation("en_US", false);
  ExpectTotalOrder(*collation);
  ExpectTotalOrder(*collation->Clone());
}

TEST(TotalOrderTest, CaseSensitive) {
  ExpectTotalOrder(*MakeCollation("en_US", true));
}

TEST(TotalOrderTest, UsersDefaultLocale) {
  ExpectTotalOrder(*MakeCollation(UserCollationLocale(), false));
}

struct IllFormedCase {
  const char* label;
  std::string bytes;
  std::string replaced;  // the same with each maximal ill-formed subpart as U+FFFD
};

class IllFormedUtf8Test : public ::testing::TestWithParam<IllFormedCase> {};

// A name that is not UTF-8 ranks where the same name with U+FFFD ranks, by
// comparison and by key.
TEST_P(IllFormedUtf8Test, RanksAsReplacementCharacters) {
  const IllFormedCase& c = GetParam();
  for (const bool caseSensitive : {false, true}) {
    const auto collation = MakeCollation("en_US", caseSensitive);
    const std::string name = "x" + c.bytes + "y";
    const std::string replaced = "x" + c.replaced + "y";
    EXPECT_EQ(collation->Compare(name, replaced), 0) << Quoted(name);
    EXPECT_EQ(collation->Compare(c.bytes, c.replaced), 0) << Quoted(c.bytes);
    EXPECT_EQ(KeyOf(*collation, name), KeyOf(*collation, replaced)) << Quoted(name);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, IllFormedUtf8Test,
    ::testing::Values(
        IllFormedCase{"LoneContinuation", "\x80", REPLACEMENT},
        IllFormedCase{"TwoContinuations", "\xbf\xbf", REPLACEMENT REPLACEMENT},
        IllFormedCase{"CutTwoBytes", "\xc3", REPLACEMENT},
        IllFormedCase{"CutThreeBytes", "\xe2\x82", REPLACEMENT},
        IllFormedCase{"CutFourBytes", "\xf0\x9f\x98", REPLACEMENT},
        IllFormedCase{"CutThenLetter", "\xe2\x82z", REPLACEMENT "z"},
        IllFormedCase{"Overlong", "\xc0\xaf", REPLACEMENT REPLACEMENT},
        IllFormedCase{"OverlongThree", "\xe0\x80\xaf", REPLACEMENT REPLACEMENT REPLACEMENT},
        IllFormedCase{"Surrogate", "\xed\xa0\x80", REPLACEMENT REPLACEMENT REPLACEMENT},
        IllFormedCase{"AboveU10FFFF", "\xf4\x90\x80\x80",
                      REPLACEMENT REPLACEMENT REPLACEMENT REPLACEMENT},
        IllFormedCase{"NeverUsed", "\xfe\xff", REPLACEMENT REPLACEMENT}),
    testing::LabelName{});

TEST_P(HasCollationTest, KnowsTheLocalesThatHaveACollation) {
  EXPECT_EQ(HasCollation(GetParam().locale), GetParam().known);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HasCollationTest,
    ::testing::Values(
        // Locales, by the C library's names and by BCP 47 tags.
        LocaleNameCase{"sv", true}, LocaleNameCase{"sv_SE", true}, LocaleNameCase{"sv-SE", true},
        LocaleNameCase{"de_AT", true}, LocaleNameCase{"de-AT", true}, LocaleNameCase{"en_US", true},
        LocaleNameCase{"sv_SE.UTF-8", true},
        // The root collation, asked for by name.
        LocaleNameCase{"", true}, LocaleNameCase{"root", true}, LocaleNameCase{"C", true},
        LocaleNameCase{"POSIX", true}, LocaleNameCase{"C.UTF-8", true},
        // Typos and made-up names.
        LocaleNameCase{"svv", false}, LocaleNameCase{"xx", false}, LocaleNameCase{"zz_ZZ", false},
        // Names that could lead to a file, refused before the system sees them.
        LocaleNameCase{"../sv", false}, LocaleNameCase{"sv/../sv", false},
        LocaleNameCase{"/usr/share/i18n/locales/sv_SE", false}, LocaleNameCase{"..", false},
        LocaleNameCase{"sv\\x", false}, LocaleNameCase{"sv\0x"s, false}));

// In Swedish a-ring sorts after z, in the root collation before it. A locale
// without a collation and a name that could lead to a file get the root,
// quietly.
TEST(LocaleCollationTest, SwedishHasItsOwnLetters) {
  for (const std::string& locale : {"sv"s, "sv_SE"s, "sv-SE"s, "sv_SE.UTF-8"s}) {
    EXPECT_EQ(MakeCollation(locale, false)->Compare("\xc3\xa5", "z"), 1) << locale;
  }
  for (const std::string& locale : {"root"s, "C"s, "xx"s, "../sv"s, "sv/."s, "sv\0"s}) {
    EXPECT_EQ(MakeCollation(locale, false)->Compare("\xc3\xa5", "z"), -1) << Quoted(locale);
  }
}

}  // namespace
}  // namespace vesmarin
