// The user's collation locale and code set, as the locale variables of a
// POSIX system give them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_labels.h"
#include "vesmarin/collation.h"

namespace vesmarin {
namespace {

// Sets locale variables for one test (null unsets one) and restores them
// after.
class LocaleEnvironment {
 public:
  // Each name may appear only once in the list: the destructor restores in the order of saving, so
  // a repeated name would end up with the value its first entry set, not the one from before the
  // test.
  LocaleEnvironment(std::initializer_list<std::pair<const char*, const char*>> variables) {
    for (const auto& [name, value] : variables) Set(name, value);
  }
  // A null argument passes through to Set and unsets that variable, so a value from the
  // developer's own shell can't decide the result.
  LocaleEnvironment(const char* all, const char* collate, const char* lang)
      : LocaleEnvironment({{"LC_ALL", all}, {"LC_COLLATE", collate}, {"LANG", lang}}) {}
  ~LocaleEnvironment() {
    for (const auto& [name, value] : saved_) {
      // A variable that was set but empty holds an empty string here, not nullopt, and so comes
      // back as empty and not as unset.
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // A copy would restore the same variables a second time, at the end of its own life.
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  void Set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before the change below, as setenv or unsetenv may invalidate the
    // pointer getenv returned.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Null leaves a variable unset and "" sets it to empty; an empty expected name stands for the C or
// POSIX locale, or for nothing set.
struct LocaleCase {
  const char* all;
  const char* collate;
  const char* lang;
  std::string expected;
};

class UserCollationLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(UserCollationLocaleTest, TakesTheFirstVariableSet) {
  const LocaleCase& c = GetParam();
  // Named so that it lives until the end of the test; a temporary would restore the variables
  // before the call below reads them.
  LocaleEnvironment environment(c.all, c.collate, c.lang);
  EXPECT_EQ(UserCollationLocale(), c.expected);
}

// An empty LC_ALL is passed over and sv_SE is taken, but "C" counts as set: it ends the search
// with "", though sv_SE and fr_FR follow.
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
  // The list form is needed as the code set hangs on LC_CTYPE, which the three-argument
  // constructor doesn't touch.
  LocaleEnvironment environment({{"LC_ALL", c.all}, {"LC_CTYPE", c.ctype}, {"LANG", c.lang}});
  EXPECT_EQ(UserCodeSet(), c.expected);
}

// ANSI_X3.4-1968 is glibc's name for the ASCII of the C locale. In NotInstalled the ISO-8859-1 in
// the locale's name is not taken over.
INSTANTIATE_TEST_SUITE_P(
    Variables, UserCodeSetTest,
    ::testing::Values(CodeSetCase{"AllFirst", "C.UTF-8", "C", "C", "UTF-8"},
                      CodeSetCase{"CharacterTypeBeforeLang", nullptr, "C", "C.UTF-8",
                                  "ANSI_X3.4-1968"},
                      CodeSetCase{"EmptyAllSkipped", "", nullptr, "C.UTF-8", "UTF-8"},
                      CodeSetCase{"NothingSet", nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
                      CodeSetCase{"NotInstalled", "xx_XX.ISO-8859-1", nullptr, nullptr, "UTF-8"}),
    vesmarin::testing::LabelName{});

}  // namespace
}  // namespace vesmarin
