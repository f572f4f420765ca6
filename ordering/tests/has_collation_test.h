// HasCollation on a table of locale names, one fixture for every table: the
// cases every collation knows (collation_test.cpp, which holds the test) and
// those of ICU's and of the Windows collation.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "escaped.h"

namespace vesmarin::testing {

struct LocaleNameCase {
  std::string locale;
  bool known;  // HasCollation(locale)
};

inline void PrintTo(const LocaleNameCase& c, std::ostream* out) {
  *out << Quoted(c.locale);
}

class HasCollationTest : public ::testing::TestWithParam<LocaleNameCase> {};

}  // namespace vesmarin::testing
