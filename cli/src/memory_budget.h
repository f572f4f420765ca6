// How much memory the tool may hold (-S), and how many threads it starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesmarin::cli {

// The least budget the tool works with; a smaller -S is raised to it.
inline constexpr std::uint64_t kMinimumBudget = 16 << 10;

// The bytes that -S SIZE names: a number with an optional suffix, b (bytes),
// K, M, G, T, P, E (powers of 1024; k, m, g, t also), % (of the physical
// memory); K when there is none. Throws UsageError "invalid -S argument
// 'SIZE'", "invalid suffix in -S argument 'SIZE'" or "-S argument 'SIZE' too
// large".
std::uint64_t ParseBufferSize(const std::string& size);

// What sorting names in memory costs, about: each byte of their text, and
// each name beside its bytes.
struct SortCost {
  std::uint64_t perByte = 1;
  std::uint64_t perName = 0;
};

// The cost of sorting whole names: the text and what each name costs beside
// it (its view, key and place in the order).
SortCost NameSortCost(bool collation);

// The bytes left to read in `files` when every one is a regular file (none:
// standard input); nothing when one is not.
std::optional<std::uint64_t> RegularInputBytes(const std::vector<std::string>& files);

// The memory sorting `bytes` of `names` in memory takes at `cost`.
std::uint64_t InMemoryNeed(std::uint64_t bytes, std::uint64_t names, const SortCost& cost);

// The memory sorting `bytes` of whole names in memory takes.
std::uint64_t InMemoryNeed(std::uint64_t bytes, std::uint64_t names, bool collation);

// The memory the process may still take: what is available on the machine,
// within what RLIMIT_AS and RLIMIT_DATA leave beyond the present use.
std::uint64_t MemoryAllowance();

// What RLIMIT_AS and RLIMIT_DATA leave the process beyond its present use;
// the largest value where neither is set.
std::uint64_t AddressSpaceLeft();

// The smaller of RLIMIT_AS and RLIMIT_DATA; the largest value where neither
// is set.
std::uint64_t AddressSpaceLimit();

// Half the memory available now, within half of RLIMIT_RSS where it is set.
std::uint64_t HalfOfAvailable();

// The descriptors the process may still open (RLIMIT_NOFILE less those
// open), or a large number where there is no such limit.
unsigned DescriptorsLeft();

}  // namespace vesmarin::cli
