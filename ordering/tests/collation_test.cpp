// The default collation: which locale the user asked for, and what ties.
#include "vesmarin/collation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "escaped.h"
#include "test_labels.h"

namespace vesmarin {
namespace {

using namespace std::string_literals;

// Sets locale variables for one test (null unsets one) and restores them
// after.
class LocaleEnvironment {
 public:
  LocaleEnvironment(std::initializer_list<std::pair<const char*, const char*>> variables) {
    for (const auto& [name, value] : variables) Set(name, value);
  }
  LocaleEnvironment(const char* all, const char* collate, const char* lang)
      : LocaleEnvironment({{"LC_ALL", all}, {"LC_COLLATE", collate}, {"LANG", lang}}) {}
  ~LocaleEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  void Set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct LocaleCase {
  const char* all;
  const char* collate;
  const char* lang;
  std::string expected;
};

class UserCollationLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(UserCollationLocaleTest, TakesTheFirstVariableSet) {
  const LocaleCase& c = GetParam();
  LocaleEnvironment environment(c.all, c.collate, c.lang);
  EXPECT_EQ(UserCollationLocale(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Variables, UserCollationLocaleTest,
                         ::testing::Values(LocaleCase{"de_DE.UTF-8", "sv_SE.UTF-8", "fr_FR",
                                                      "de_DE"},
                                           LocaleCase{"", "sv_SE.UTF-8", "fr_FR", "sv_SE"},
                                           LocaleCase{nullptr, nullptr, "fr_FR.UTF-8", "fr_FR"},
                                           LocaleCase{nullptr, nullptr, "sr_RS@latin", "sr_RS"},
                                           LocaleCase{"C", "sv_SE", "fr_FR", ""},
                                           LocaleCase{nullptr, "POSIX", "fr_FR", ""},
                                           LocaleCase{nullptr, nullptr, "C.UTF-8", ""},
                                           LocaleCase{nullptr, nullptr, nullptr, ""}));

struct CodeSetCase {
  const char* label;
  const char* all;
  const char* ctype;
  const char* lang;
  std::string expected;
};

using testing::PrintTo;

class UserCodeSetTest : public ::testing::TestWithParam<CodeSetCase> {};

// Only the C locales are sure to be installed; a locale that is not gives
// UTF-8.
TEST_P(UserCodeSetTest, TakesTheCodeSetOfTheCharacterType) {
  const CodeSetCase& c = GetParam();
  LocaleEnvironment environment({{"LC_ALL", c.all}, {"LC_CTYPE", c.ctype}, {"LANG", c.lang}});
  EXPECT_EQ(UserCodeSet(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, UserCodeSetTest,
    ::testing::Values(CodeSetCase{"AllFirst", "C.UTF-8", "C", "C", "UTF-8"},
                      CodeSetCase{"CharacterTypeBeforeLang", nullptr, "C", "C.UTF-8",
                                  "ANSI_X3.4-1968"},
                      CodeSetCase{"EmptyAllSkipped", "", nullptr, "C.UTF-8", "UTF-8"},
                      CodeSetCase{"NothingSet", nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
                      CodeSetCase{"NotInstalled", "xx_XX.ISO-8859-1", nullptr, nullptr, "UTF-8"}),
    vesmarin::testing::LabelName{});

struct LocaleNameCase {
  std::string locale;
  bool known;
};

void PrintTo(const LocaleNameCase& c, std::ostream* out) {
  *out << '"' << vesmarin::testing::Escaped(c.locale) << '"';
}

class HasCollationTest : public ::testing::TestWithParam<LocaleNameCase> {};

TEST_P(HasCollationTest, KnowsTheLocalesIcuHasACollationFor) {
  EXPECT_EQ(HasCollation(GetParam().locale), GetParam().known);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HasCollationTest,
    ::testing::Values(
        // Locales of their own, and through a fallback (de_AT through de).
        LocaleNameCase{"sv", true}, LocaleNameCase{"sv_SE", true}, LocaleNameCase{"de_AT", true},
        LocaleNameCase{"en_US", true}, LocaleNameCase{"ja", true}, LocaleNameCase{"zh_Hant", true},
        LocaleNameCase{"sv_SE.UTF-8", true}, LocaleNameCase{"sv-SE", true},
        LocaleNameCase{"de@collation=phonebook", true},
        // The root collation, asked for by name.
        LocaleNameCase{"", true}, LocaleNameCase{"root", true}, LocaleNameCase{"C", true},
        LocaleNameCase{"POSIX", true}, LocaleNameCase{"C.UTF-8", true},
        // Typos and made-up names, which ICU serves with the root.
        LocaleNameCase{"svv", false}, LocaleNameCase{"xx", false}, LocaleNameCase{"zz_ZZ", false},
        LocaleNameCase{"xx@collation=phonebook", false}, LocaleNameCase{"c", false},
        // Names that could lead to a file, refused before ICU sees them.
        LocaleNameCase{"../sv", false}, LocaleNameCase{"sv/../sv", false},
        LocaleNameCase{"/usr/share/i18n/locales/sv_SE", false}, LocaleNameCase{"..", false},
        LocaleNameCase{"sv\\x", false}, LocaleNameCase{std::string("sv\0x", 4), false}));

// A name that could lead to a file opens the root collation, quietly: in
// Swedish a-ring sorts after z, in the root before it.
TEST(CollationTest, NamesThatCouldLeadToAFileGetTheRoot) {
  for (const std::string& locale : {"../sv"s, "sv/."s, "sv\0"s}) {
    EXPECT_EQ(MakeCollation(locale, false)->Compare("\xc3\xa5", "z"), -1)
        << vesmarin::testing::Escaped(locale);
  }
  EXPECT_EQ(MakeCollation("sv", false)->Compare("\xc3\xa5", "z"), 1);
}

struct CollationCase {
  std::string locale;
  bool caseSensitive;
  std::string first;
  std::string second;
  int expected;
};

class CollationTest : public ::testing::TestWithParam<CollationCase> {};

TEST_P(CollationTest, ComparesUtf8Names) {
  const CollationCase& c = GetParam();
  const auto collation = MakeCollation(c.locale, c.caseSensitive);
  EXPECT_EQ(collation->Compare(c.first, c.second), c.expected);
  EXPECT_EQ(collation->Compare(c.second, c.first), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CollationTest,
    ::testing::Values(
        // Letter case ties; accents still count.
        CollationCase{"", false, "A1.gif", "a1.gif", 0}, CollationCase{"", false, "abc", "ABD", -1},
        CollationCase{"", false, "cote", "c\xc3\xb4te", -1},
        CollationCase{"en_US", false, "\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\xa9", 0},
        CollationCase{"en_US", false, "A100A.gif", "A11.gif", -1},
        CollationCase{"en_US", false, "", "a", -1},
        // Case-sensitive: lower case first, as ICU ranks it.
        CollationCase{"", true, "a1.gif", "A1.gif", -1},
        // A locale's own letters: in Swedish, a-ring sorts after z.
        CollationCase{"sv_SE", false, "\xc3\xa5", "z", 1},
        CollationCase{"en_US", false, "\xc3\xa5", "z", -1}));

TEST(CollationTest, IllFormedUtf8StillCompares) {
  const auto collation = MakeCollation("en_US", false);
  const int result = collation->Compare(
      "a\xff"
      "b",
      "a\xc3");
  EXPECT_GE(result, -1);
  EXPECT_LE(result, 1);
  EXPECT_EQ(collation->Compare("\xff", "\xff"), 0);
}

}  // namespace
}  // namespace vesmarin
