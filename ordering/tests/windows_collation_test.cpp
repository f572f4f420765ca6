// The collation of a Windows build: locale names the C library's way turned
// into Windows names, the user's default locale, and names read as UTF-8
// whatever code set is asked for.
#include <gtest/gtest.h>

#include "has_collation_test.h"
#include "vesmarin/collation.h"

namespace vesmarin {
namespace {

TEST(WindowsUserLocaleTest, IsTheUsersDefaultInUtf8) {
  EXPECT_EQ(UserCollationLocale(), "");
  EXPECT_EQ(UserCodeSet(), "UTF-8");
}

using testing::HasCollationTest;
using testing::LocaleNameCase;

// The C library's names, turned into Windows names.
INSTANTIATE_TEST_SUITE_P(
    WindowsNames, HasCollationTest,
    ::testing::Values(
        // An underscore becomes a hyphen; a code set and a modifier are
        // dropped.
        LocaleNameCase{"sv_SE", true}, LocaleNameCase{"sv_SE@euro", true},
        LocaleNameCase{"zh_Hant_TW", true}, LocaleNameCase{"en-US", true},
        // A Windows name with a hyphen keeps its underscore: an alternate sort.
        LocaleNameCase{"de-DE_phoneb", true},
        // Nothing or half a name left.
        LocaleNameCase{".UTF-8", false}, LocaleNameCase{"@euro", false},
        LocaleNameCase{"sv_", false}, LocaleNameCase{"xx_XX", false}));

TEST(WindowsCollationTest, ReadsNamesAsUtf8InAnyCodeSet) {
  for (const char* codeSet : {"UTF-8", "ISO-8859-1", "CP1252", ""}) {
    const auto collation = MakeCollation("sv_SE", false, codeSet);
    EXPECT_EQ(collation->Compare("\xc3\xa5", "z"), 1) << codeSet;
    EXPECT_EQ(collation->Compare("\xc3\xa9"
                                 "clair",
                                 "f"),
              -1)
        << codeSet;
  }
}

TEST(WindowsCollationTest, CodeSetAndModifierAreDropped) {
  EXPECT_EQ(MakeCollation("sv_SE.UTF-8@euro", false)->Compare("\xc3\xa5", "z"), 1);
  EXPECT_EQ(MakeCollation("sv-SE", true)->Compare("\xc3\xa5", "z"), 1);
}

}  // namespace
}  // namespace vesmarin
