// The string list's quicksort steps replayed on small integer ranks, in about
// n log² n time on every input and on several threads.
#pragma once

#include <cstdint>
#include <span>

#include "stop_check.h"
#include "vesmarin/internal/worker_pool.h"

namespace vesmarin::detail {

// Sizes at which ExactRankSort changes how it works.
// Ranges up to this size are sorted by the steps alone, with no bookkeeping.
inline constexpr int kRankShortMax = 32;
// A plain pass over this many ranks or more scans them in blocks.
inline constexpr int kRankBlockScanMin = 128;
// A range this large or larger may be indexed, after kRankBadPasses + 1 plain
// passes in its line of ancestors that split off almost nothing.
inline constexpr int kRankIndexMin = 256;
inline constexpr int kRankBadPasses = 4;
// Parts this large or larger may be sorted by another thread, and threads are
// started only for this many ranks or more.
inline constexpr int kRankParallelMin = 1 << 11;
inline constexpr int kRankThreadsMin = 1 << 15;

// Reorders ranks[0..n-1] by exactly the steps of QuickSort(0, n - 1, compare,
// exchange) of quicksort.h, where compare(i, p) is the sign of ranks[i] -
// ranks[p] and exchange(i, j) swaps ranks[i] with ranks[j] and order[i] with
// order[j]. Both spans end up as QuickSort leaves them, on every input, in
// O(n log² n) time and O(n) memory (O(n log n) on ordinary input). The ranks
// may be any values; equal ones tie.
//
// A pass over a range scans for the next rank at or above the pivot's (and at
// or below it from the right); where passes keep splitting off almost nothing,
// an index of the range's minima and maxima makes each scan jump to where it
// stops. The parts a pass leaves are sorted independently, large ones on up to
// `threads` threads (fewer when threads cannot be started).
//
// Throws std::invalid_argument when the spans differ in length and
// std::length_error when they hold more than INT_MAX entries.
// Throws EStopped, before each pass, once `stop` says so.
// The threads are `workers`' (null: threads of the sort's own).
void ExactRankSort(std::span<std::uint32_t> ranks, std::span<std::uint32_t> order, unsigned threads,
                   const StopCheck& stop = StopCheck(), internal::WorkerPool* workers = nullptr);

}  // namespace vesmarin::detail
