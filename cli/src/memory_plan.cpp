#include "memory_plan.h"

#ifndef _WIN32
#include <malloc.h>
#include <pthread.h>
#endif

#include <algorithm>
#include <limits>

namespace vesmarin::cli {
namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMiB = 1 << 20;
// The process's buffers beside the budget: input read ahead, the output's
// and the runs' writers and readers.
constexpr std::uint64_t kBufferSpace = 8 * kMiB;
// The collator's tables, opened once and cloned for each thread.
constexpr std::uint64_t kCollatorSpace = 6 * kMiB;
// A thread's stack and its own buffers: the records it lays out and its
// clone of the collator.
constexpr std::uint64_t kThreadBuffers = 2 * kMiB;

// What the process takes of the address space when the tool starts, before
// a thread or a buffer: its code, its libraries and their data.
std::uint64_t startUse = 0;

#ifndef _WIN32
// The stacks of the threads started from now on.
void SetThreadStacks(std::uint64_t size) {
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return;
  if (::pthread_attr_setstacksize(&attributes, static_cast<std::size_t>(size)) == 0) {
    ::pthread_setattr_default_np(&attributes);
  }
  ::pthread_attr_destroy(&attributes);
}
#endif

}  // namespace

FixedNeeds FixedNeedsOf(bool collation) {
  return {kBufferSpace + (collation ? kCollatorSpace : 0), kLimitedThreadStack + kThreadBuffers};
}

MemoryPlan PlanWithin(std::uint64_t left, std::uint64_t half,
                      const std::optional<std::uint64_t>& bufferSize,
                      const std::optional<std::uint64_t>& inputBytes, const SortCost& cost,
                      unsigned wanted, bool collation) {
  MemoryPlan plan;
  plan.threads = std::max(wanted, 1u);
  std::uint64_t room = kUnlimited;
  if (left != kUnlimited) {
    const FixedNeeds fixed = FixedNeedsOf(collation);
    room = left > fixed.process ? left - fixed.process : 0;
    std::uint64_t forThreads = room / 4;
    // A budget given takes its share first.
    if (bufferSize) forThreads = room > *bufferSize ? (room - *bufferSize) : 0;
    plan.threads = static_cast<unsigned>(
        std::clamp<std::uint64_t>(forThreads / fixed.perThread, 1, plan.threads));
    room -= std::min(room, plan.threads * fixed.perThread);
  }
  if (bufferSize) {
    plan.budget = *bufferSize;
    return plan;
  }
  plan.budget = std::min(half, room == kUnlimited ? kUnlimited : room / 2);
  plan.budget = std::max(plan.budget, kLeastDefaultBudget);
  // Regular files need no more than sorting them whole in memory takes; a
  // name takes at least two bytes with its line end.
  if (inputBytes) {
    const std::uint64_t whole = InMemoryNeed(*inputBytes, *inputBytes / 2, cost);
    plan.budget = std::min(plan.budget, std::max(whole, kMiB));
  }
  plan.budget = std::max(plan.budget, kMinimumBudget);
  return plan;
}

MemoryPlan PlanMemory(const std::optional<std::uint64_t>& bufferSize,
                      const std::vector<std::string>& files, const SortCost& cost, unsigned wanted,
                      bool collation) {
  const std::uint64_t left = AddressSpaceLeft();
  const std::uint64_t limit = AddressSpaceLimit();
  startUse = limit != kUnlimited && limit > left ? limit - left : 0;
#ifndef _WIN32
  // Windows has no address-space limit of the process to plan within.
  const bool tight = left != kUnlimited;
  if (tight) SetThreadStacks(kLimitedThreadStack);
#endif
  const MemoryPlan plan = PlanWithin(left, HalfOfAvailable(), bufferSize, RegularInputBytes(files),
                                     cost, wanted, collation);
#ifndef _WIN32
  // Each arena reserves 64 MiB of address space and keeps what it frees: a
  // few serve the threads, one where the address space is limited.
  ::mallopt(M_ARENA_MAX, tight ? 1 : static_cast<int>(std::min(plan.threads, 8u)));
  // Large blocks are mapped and given back when freed: a fixed threshold
  // keeps malloc from raising it and keeping freed chunks and keys.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  return plan;
}

std::string OutOfMemoryMessage() {
  const std::uint64_t limit = AddressSpaceLimit();
  if (limit == kUnlimited) return "out of memory";
  return "out of memory within the address-space limit of " + std::to_string(limit / kMiB) +
         " MiB (ulimit -v " + std::to_string(limit >> 10) + "), of which the program's code and " +
         "libraries take " + std::to_string((startUse + kMiB - 1) / kMiB) + " MiB";
}

}  // namespace vesmarin::cli
