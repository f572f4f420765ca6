// The budget and threads planned from what an address-space limit leaves.
#include "memory_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace vesmarin::cli {
namespace {

// Its 64-bit type carries into the products below; 31 * kMiB / 2 multiplies first, so 15.5 MiB
// comes out exact.
constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

struct PlanCase {
  const char* what;
  std::uint64_t left;
  // The value of -S, which the budget equals even beyond the room; threads get the rest: (48 - 8 -
  // 10) / 3 = 10.
  std::optional<std::uint64_t> bufferSize;
  // When set, it can bring the budget below the 4 MiB a tight limit otherwise keeps: 10000 bytes
  // give 1 MiB.
  std::optional<std::uint64_t> inputBytes;
  bool collation;
  unsigned wanted;
  std::uint64_t budget;
  unsigned threads;
};

// Of 48 MiB, 40 remain after the fixed needs; a quarter, 10, holds three threads, and half of the
// other 31 is the budget. Two threads leave 34, so 17.
TEST(MemoryPlanTest, BudgetAndThreadsComeOutOfWhatTheLimitLeaves) {
  // Half the memory available is 1 GiB throughout; the fixed needs are 8 MiB
  // (and 6 MiB more for the collator), 3 MiB a thread.
  const PlanCase cases[] = {
      {"no limit: half the memory, every thread", kNoLimit, {}, {}, false, 8, 1024 * kMiB, 8},
      {"the threads take a quarter of the room", 48 * kMiB, {}, {}, false, 15, 31 * kMiB / 2, 3},
      {"the collator's data is left room for", 54 * kMiB, {}, {}, true, 15, 31 * kMiB / 2, 3},
      {"fewer threads wanted than fit", 48 * kMiB, {}, {}, false, 2, 17 * kMiB, 2},
      {"a tight limit keeps the least budget", 20 * kMiB, {}, {}, true, 15, 4 * kMiB, 1},
      {"nothing left still gives one thread", 4 * kMiB, {}, {}, false, 4, 4 * kMiB, 1},
      {"a small file needs no more than itself", 20 * kMiB, {}, 10000, true, 15, kMiB, 1},
      {"-S is kept and takes its share first", 48 * kMiB, 10 * kMiB, {}, false, 15, 10 * kMiB, 10},
      {"-S beyond the room leaves one thread", 48 * kMiB, 64 * kMiB, {}, false, 15, 64 * kMiB, 1},
  };
  for (const PlanCase& c : cases) {
    const MemoryPlan plan = PlanWithin(c.left, 1024 * kMiB, c.bufferSize, c.inputBytes,
                                       NameSortCost(c.collation), c.wanted, c.collation);
    // EXPECT lets the remaining rows run after a mismatch.
    EXPECT_EQ(plan.budget, c.budget) << c.what;
    EXPECT_EQ(plan.threads, c.threads) << c.what;
  }
}

}  // namespace
}  // namespace vesmarin::cli
