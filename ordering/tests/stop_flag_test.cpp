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

}  // namespace
}  // namespace vesmarin
