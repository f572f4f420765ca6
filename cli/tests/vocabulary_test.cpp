// The option vocabularies parse whole words and unambiguous abbreviations,
// and list the valid words on any other argument.
#include "vocabulary.h"

#include <gtest/gtest.h>

#include <string>

#include "cli_errors.h"
#include "option_table.h"

namespace vesmarin::cli {
namespace {

struct OrderCase {
  const char* argument;
  Order expected;
};

TEST(VocabularyTest, OrderWordsAndTheirAbbreviations) {
  const OrderCase cases[] = {
      {"natural", Order::kNatural},   {"collation", Order::kCollation}, {"custom", Order::kNatural},
      {"default", Order::kCollation}, {"n", Order::kNatural},           {"coll", Order::kCollation},
      {"cu", Order::kNatural},        {"d", Order::kCollation},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(kOrderWords.Parse(c.argument), c.expected) << c.argument;
  }
}

TEST(VocabularyTest, AnAbbreviationOfWordsOfOneValueIsNotAmbiguous) {
  // "quiet" and "silent" share a value; "diagnose-first" is the other one.
  EXPECT_EQ(kCheckWords.Parse("q"), Check::kQuiet);
  EXPECT_EQ(kCheckWords.Parse("s"), Check::kQuiet);
  EXPECT_EQ(kCheckWords.Parse("diag"), Check::kDiagnose);
}

struct RefusedCase {
  const char* argument;
  const char* message;
};

TEST(VocabularyTest, RefusedArgumentsListTheValidOnes) {
  const std::string valid =
      "'\nValid arguments are:\n  - 'natural', 'custom'\n  - 'collation', 'default'";
  const RefusedCase cases[] = {
      {"size", "invalid argument 'size' for '--order"},
      {"", "invalid argument '' for '--order"},
      {"naturally", "invalid argument 'naturally' for '--order"},
      {"NATURAL", "invalid argument 'NATURAL' for '--order"},
      // collation and custom name different orders
      {"c", "ambiguous argument 'c' for '--order"},
  };
  for (const RefusedCase& c : cases) {
    try {
      kOrderWords.Parse(c.argument);
      ADD_FAILURE() << "accepted: " << c.argument;
    } catch (const UsageError& error) {
      EXPECT_EQ(error.Message(), c.message + valid) << c.argument;
    }
  }
}

TEST(VocabularyTest, ValidArgumentsGroupTheWordsOfEachValue) {
  EXPECT_EQ(kCheckWords.Valid(), "  - 'diagnose-first'\n  - 'quiet', 'silent'");
  // Words of one value need not stand together in the table.
  enum class Size { kSmall, kLarge };
  constexpr Vocabulary<Size, 4> kSizes{"--size",
                                       {{{"small", Size::kSmall},
                                         {"big", Size::kLarge},
                                         {"little", Size::kSmall},
                                         {"large", Size::kLarge}}}};
  EXPECT_EQ(kSizes.Valid(), "  - 'small', 'little'\n  - 'big', 'large'");
  EXPECT_EQ(kSizes.Parse("li"), Size::kSmall);
  EXPECT_EQ(kSizes.Parse("la"), Size::kLarge);
}

}  // namespace
}  // namespace vesmarin::cli
