// The default collation: which locale the user asked for, and what ties.
#include "vesmarin/collation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vesmarin {
namespace {

// Sets the three locale variables for one test and restores them after.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* all, const char* collate, const char* lang) {
    Set("LC_ALL", all);
    Set("LC_COLLATE", collate);
    Set("LANG", lang);
  }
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
