// The memory budget and the threads of a sort, planned together: under an
// address-space limit (ulimit -v) both come out of what the limit leaves
// beside the program's own fixed needs, its threads' stacks and buffers and,
// in the collation order, the collator's data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory_budget.h"

namespace vesmarin::cli {

// The least default budget: smaller runs cost more in the samples and files
// kept for each than they save.
inline constexpr std::uint64_t kLeastDefaultBudget = 4 << 20;

// The stack of each thread the tool starts where the address space is
// limited (the default stack, ulimit -s, takes 8 MiB or more of it).
inline constexpr std::uint64_t kLimitedThreadStack = 1 << 20;

struct MemoryPlan {
  std::uint64_t budget = 0;
  unsigned threads = 1;
};

// What the program needs beside the budget, about, and on each thread.
struct FixedNeeds {
  std::uint64_t process = 0;    // read and write buffers, the collator's data
  std::uint64_t perThread = 0;  // a thread's stack and its own buffers
};

FixedNeeds FixedNeedsOf(bool collation);

// The plan for `wanted` threads (1 at least) and `bufferSize` (-S), or
// without it the default budget: half the memory available now, within half
// of what `left` leaves beside the fixed needs, and no larger than sorting
// `files` in memory at `cost` needs when every one is a regular file (then
// `inputBytes`). Under a limit the threads take at most a quarter of what
// `left` leaves beside the fixed needs; the default budget is
// kLeastDefaultBudget at least, unless the input is smaller.
MemoryPlan PlanWithin(std::uint64_t left, std::uint64_t half,
                      const std::optional<std::uint64_t>& bufferSize,
                      const std::optional<std::uint64_t>& inputBytes, const SortCost& cost,
                      unsigned wanted, bool collation);

// PlanWithin for this process, its limits and memory now. Where the address
// space is limited, the threads started from now on get stacks of
// kLimitedThreadStack and malloc keeps one arena, each of which reserves
// address space of its own.
MemoryPlan PlanMemory(const std::optional<std::uint64_t>& bufferSize,
                      const std::vector<std::string>& files, const SortCost& cost, unsigned wanted,
                      bool collation);

// The line the tool ends with when memory runs out: "out of memory", and
// under an address-space limit that limit and what the program itself
// takes of it.
std::string OutOfMemoryMessage();

}  // namespace vesmarin::cli
