// The collation on ICU, where its exact order is known: lower case first when
// case counts, "" as the root collation, and the locales ICU knows beyond the
// ones every platform has.
#include <gtest/gtest.h>

#include <string>

#include "escaped.h"
#include "has_collation_test.h"
#include "test_labels.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"

namespace vesmarin {
namespace {

using testing::HasCollationTest;
using testing::LocaleNameCase;
using testing::PrintTo;

struct CollationCase {
  const char* label;
  std::string locale;
  bool caseSensitive;
  std::string first;
  std::string second;
  int expected;  // Compare(first, second); the reverse is its negation
};

class IcuCollationTest : public ::testing::TestWithParam<CollationCase> {};

TEST_P(IcuCollationTest, ComparesUtf8Names) {
  const CollationCase& c = GetParam();
  const auto collation = MakeCollation(c.locale, c.caseSensitive);
  EXPECT_EQ(collation->Compare(c.first, c.second), c.expected);
  EXPECT_EQ(collation->Compare(c.second, c.first), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, IcuCollationTest,
    ::testing::Values(
        // "" is the root collation, in which a-ring sorts before z.
        CollationCase{"RootFromEmpty", "", false, "\xc3\xa5", "z", -1},
        CollationCase{"RootCaseTies", "", false, "A1.gif", "a1.gif", 0},
        // Case-sensitive: lower case first, as ICU ranks it.
        CollationCase{"LowerCaseFirst", "", true, "a1.gif", "A1.gif", -1},
        CollationCase{"LowerCaseFirstEnglish", "en_US", true, "\xc3\xa9", "\xc3\x89", -1},
        // A collation keyword is a collation of its own: in the German
        // phonebook a-umlaut reads as ae, so a-umlaut z sorts before af; in
        // plain German as a, after it.
        CollationCase{"PhonebookKeyword", "de@collation=phonebook", false, "\xc3\xa4z", "af", -1},
        CollationCase{"PlainGerman", "de", false, "\xc3\xa4z", "af", 1},
        CollationCase{"PhonebookTag", "de-u-co-phonebk", false, "\xc3\xa4z", "af", -1},
        // The root with numeric collation: digits compare by value.
        CollationCase{"NumericKeyword", "und-u-kn-true", false, "a9", "a10", -1},
        CollationCase{"RootWithoutNumeric", "und", false, "a9", "a10", 1}),
    testing::LabelName{});

// The locales ICU has a collation for.
INSTANTIATE_TEST_SUITE_P(
    IcuNames, HasCollationTest,
    ::testing::Values(LocaleNameCase{"ja", true}, LocaleNameCase{"zh_Hant", true},
                      LocaleNameCase{"de@collation=phonebook", true},
                      // ICU serves these with the root; the C library's names
                      // are case-sensitive.
                      LocaleNameCase{"xx@collation=phonebook", false},
                      // BCP 47 keywords, on the root and on a language;
                      // on a language ICU lacks they still fall back.
                      LocaleNameCase{"und-u-kn-true", true},
                      LocaleNameCase{"de-u-co-phonebk", true},
                      LocaleNameCase{"xx-u-kn-true", false}, LocaleNameCase{"c", false},
                      // ICU would only fall back for these: to sv, to
                      // the root, to en, to sv_SE.
                      LocaleNameCase{"sv_SW", false}, LocaleNameCase{"xx_garbage", false},
                      LocaleNameCase{"en_ZZ", false}, LocaleNameCase{"sv_SE_X", false},
                      LocaleNameCase{"../../etc", false},
                      // A name whose canonical form fills ICU's buffer
                      // exactly, leaving no room for its NUL (read past the
                      // buffer before, under AddressSanitizer).
                      LocaleNameCase{"@a=" + std::string(154, 'x'), false},
                      // The root by its BCP 47 name, an alias, a region
                      // of the world, a C library's modifier.
                      LocaleNameCase{"und", true}, LocaleNameCase{"zh_TW", true},
                      LocaleNameCase{"en_001", true}, LocaleNameCase{"sv_SE@euro", true}));

// A locale named by the caller must have a collation: an error with the name
// quoted, never the root in its place.
TEST(NamedCollationTest, RefusesALocaleWithoutACollation) {
  EXPECT_EQ(MakeNamedCollation("sv_SE", false)->Compare("\xc3\xa5", "z"), 1);
  EXPECT_EQ(MakeNamedCollation("und", false)->Compare("\xc3\xa5", "z"), -1);
  try {
    MakeNamedCollation("sv_SW", false);
    ADD_FAILURE() << "sv_SW opened";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "no collation for locale 'sv_SW'");
  }
}

}  // namespace
}  // namespace vesmarin
