// The sorts' stop flag: set before a sort, it ends the sort with EStopped in
// every order and mode; left unset, the sort's result is the one without a
// flag.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "name_generator.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/keyed_sort.h"
#include "vesmarin/name_sort.h"

namespace vesmarin {
namespace {

struct StopCase {
  const char* what;
  bool collation;
  bool stable;
};

TEST(StopFlagTest, ASetFlagStopsEverySortAndAnUnsetOneChangesNothing) {
  // Enough names for several threads, many of them tied, so that every
  // phase runs: keys, the key sort, the quicksort's steps on ranks.
  const std::vector<std::string> names =
      testing::GenerateNames(60000, 7, testing::NameMix{0.3, 0.3});
  const std::vector<std::string_view> views(names.begin(), names.end());
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false, "UTF-8");
  const StopCase cases[] = {
      {"natural", false, false},
      {"natural, stable", false, true},
      {"collation", true, false},
      {"collation, stable", true, true},
  };
  for (const StopCase& c : cases) {
    auto sort = [&](const std::atomic<bool>* stop) {
      const NameSortSettings settings{4, c.stable, NumberLimit::kAnyLength, stop};
      return c.collation ? CollationSortOrder(views, *collation, settings)
                         : NaturalSortOrder(views, settings);
    };
    const std::atomic<bool> set{true};
    EXPECT_THROW(sort(&set), EStopped) << c.what;
    const std::atomic<bool> unset{false};
    EXPECT_EQ(sort(&unset), sort(nullptr)) << c.what;
  }
}

// The ranks of names and the sort of lines by keys (-k) look at the flag as
// the sorts of names do: ranks in both orders, one text key (whose key sort
// gives the order), a number key before a text key (ranks put in order key
// by key, then groups of equal keys sorted by the whole line), stable and
// not, reversed.
TEST(StopFlagTest, RanksAndSortsByKeysStopToo) {
  const std::vector<std::string> names =
      testing::GenerateNames(60000, 11, testing::NameMix{0.3, 0.3});
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < names.size(); ++k) {
    lines.push_back(names[k] + "\t" + std::to_string(k % 997));
  }
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false, "UTF-8");
  const LineKey first{{1, 1, false}, KeyBound{1, 0, false}, false, KeyKind::kText};
  const LineKey firstReversed{{1, 1, false}, KeyBound{1, 0, false}, true, KeyKind::kText};
  const LineKey number{{2, 1, false}, KeyBound{2, 0, false}, false, KeyKind::kNumeric};
  struct KeyedCase {
    const char* what;
    bool collation;
    bool stable;
    std::vector<LineKey> keys;
  };
  const KeyedCase keyedCases[] = {
      {"natural, one text key", false, false, {first}},
      {"natural, a number key, then text", false, false, {number, first}},
      {"natural, stable, reversed", false, true, {firstReversed}},
      {"collation, one text key", true, false, {first}},
      {"collation, a number key, then text", true, false, {number, firstReversed}},
  };
  for (const KeyedCase& c : keyedCases) {
    const KeyedOrder keyed(c.keys, FieldSplit{'\t'}, c.collation ? collation.get() : nullptr,
                           NumberLimit::kAnyLength);
    auto sort = [&](const std::atomic<bool>* stop) {
      return keyed.SortOrder(views, {4, c.stable, NumberLimit::kAnyLength, stop});
    };
    const std::atomic<bool> set{true};
    EXPECT_THROW(sort(&set), EStopped) << c.what;
    const std::atomic<bool> unset{false};
    EXPECT_EQ(sort(&unset), sort(nullptr)) << c.what;
  }
  for (const bool collated : {false, true}) {
    auto ranks = [&](const std::atomic<bool>* stop) {
      const NameSortSettings settings{4, false, NumberLimit::kAnyLength, stop};
      return collated ? CollationRanks(views, *collation, settings) : NaturalRanks(views, settings);
    };
    const std::atomic<bool> set{true};
    EXPECT_THROW(ranks(&set), EStopped) << (collated ? "collation ranks" : "natural ranks");
    const std::atomic<bool> unset{false};
    EXPECT_EQ(ranks(&unset), ranks(nullptr)) << (collated ? "collation ranks" : "natural ranks");
  }
}

}  // namespace
}  // namespace vesmarin
