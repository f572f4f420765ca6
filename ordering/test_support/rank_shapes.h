// Inputs for the exact rank sort and its benchmark: ranks 0..groups-1 in the
// shapes that decide how the quicksort partitions, equal values sharing a rank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesmarin::testing {

using Ranks = std::vector<std::uint32_t>;

// Every shape takes the count of ranks and a seed (used by the random ones).
using RankShape = Ranks (*)(std::size_t count, std::uint64_t seed);

// About 15 % of the ranks shared by two or three entries, as case and
// leading-zero variants of names make them.
Ranks FewTies(std::size_t count, std::uint64_t seed);
// Ranks drawn from count / 8 + 1 values.
Ranks ManyTies(std::size_t count, std::uint64_t seed);
Ranks AllEqual(std::size_t count, std::uint64_t seed);
// 0, 0, 1, 1, 2, ... and the same descending.
Ranks SortedPairs(std::size_t count, std::uint64_t seed);
Ranks ReversePairs(std::size_t count, std::uint64_t seed);
// 0, 1, ..., m - 1, m - 1, ..., 1, 0: the middle pivot meets the largest rank
// again and again, and each pass splits off two.
Ranks OrganPipe(std::size_t count, std::uint64_t seed);
// The same with every rank shared by six entries: passes that split off
// little and passes that exchange many in turn.
Ranks OrganPipeTies(std::size_t count, std::uint64_t seed);
// m - 1, ..., 1, 0, 0, 1, ..., m - 1: the middle pivot is the smallest rank,
// and the right scan runs down to it.
Ranks Valley(std::size_t count, std::uint64_t seed);
// An organ pipe with one rank in 32 drawn at random: scans that jump far and
// stops scattered between them.
Ranks NoisyOrganPipe(std::size_t count, std::uint64_t seed);
// Organ pipes side by side: ranges that degenerate next to each other.
Ranks OrganPipes(std::size_t count, std::uint64_t seed);
// 0, 1, ..., 60, 0, 1, ...
Ranks Sawtooth(std::size_t count, std::uint64_t seed);
// The input on which the quicksort partitions as unevenly as it can
// (FastAntiQuicksort), and the same with ranks shared in pairs.
Ranks QuickSortAdversary(std::size_t count, std::uint64_t seed);
Ranks QuickSortAdversaryPairs(std::size_t count, std::uint64_t seed);

}  // namespace vesmarin::testing
