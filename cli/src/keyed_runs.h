// Runs of lines sorted by keys (-k) beyond the memory budget: a chunk's lines
// ordered by their byte keys (KeyedOrder::LineSortKey), which the run's
// records then carry in place of the names' keys, so that the merge of runs,
// the exact order of ties and the writing of the lines serve keyed lines
// unchanged. The keys rank as CompareLines (neither -s nor -u) or as
// CompareKeys, so records that compare equal are the lines the sort in
// memory takes as equal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory_budget.h"
#include "name_chunks.h"
#include "vesmarin/collation.h"
#include "vesmarin/internal/worker_pool.h"
#include "vesmarin/keyed_sort.h"

namespace vesmarin::cli {

struct KeyedRuns {
  const KeyedOrder* order = nullptr;
  const Collation* collation = nullptr;  // the order's, cloned for each thread; none: natural
  std::size_t keys = 1;                  // how many -k the order has
  bool lastResort = true;                // whole lines compared where the keys are equal
  bool reverse = false;                  // -r: the keys' order turned round
};

// What sorting a chunk of lines by keys costs: the text, each line's byte
// key, and the entries that sort the keys.
SortCost KeyedSortCost(std::size_t keys, bool collation);

// One chunk's lines sorted by their byte keys, which it keeps for the
// records: by key (the other way round with -r), then by position.
class KeyedChunk {
 public:
  // Throws EConvertError, placed by `starts` (FILE:LINE), for the chunk's
  // first line with a key whose number is above 2147483647 in the natural
  // order with numbers limited, as the sort in memory does; Exception where
  // the collation can make no key.
  // The work runs on up to `threads` threads, `pool`'s where given.
  KeyedChunk(const KeyedRuns& runs, const NameChunk& chunk, const std::vector<FileStart>& starts,
             unsigned threads, internal::WorkerPool* pool = nullptr);

  // The chunk's lines in order, by position within the chunk.
  std::vector<std::uint32_t> TakeOrder() noexcept { return std::move(order_); }

  // The key of the line at `line` within the chunk.
  std::string_view Key(std::uint32_t line) const noexcept { return keys_[line]; }

 private:
  std::vector<std::string> blocks_;  // the keys' bytes, a block per slice of lines
  std::vector<std::string_view> keys_;
  std::vector<std::uint32_t> order_;
};

}  // namespace vesmarin::cli
