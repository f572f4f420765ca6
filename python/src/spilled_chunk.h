// A chunk whose sort does not fit its budget, sorted through runs on disk
// as vesmarin-sort -S sorts its input: cut into parts that fit, each sorted
// in memory and written as a run to a temporary file (the library's run
// making), the runs merged on several threads (the library's ranged merge)
// and cut by the splitters into the pieces sort_chunk returns.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_names.h"
#include "vesmarin/external/record_merge.h"

namespace vesmarin::python {

// What sorting a chunk in memory takes beside its text, about, as
// vesmarin-sort counts it: each name's view, key and place in the order,
// and the collation's keys.
std::uint64_t InMemoryNeed(std::string_view text, bool collation);

// How a chunk is sorted.
struct ChunkSorting {
  const OrderChoice& choice;
  const ChunkPlace& place;
  const Keys& keys;
  bool reverse = false;
  unsigned threads = 0;      // 0: the library's default
  std::uint64_t budget = 0;  // what the sort of one part may take
  std::string folder;        // where the runs go
};

// The pieces of `text` cut by `splitters`, as sort_chunk returns them, the
// text sorted a part at a time through runs in sorting.folder. Raises
// ConvertError as sort_chunk does, OSError where a run cannot be written
// or read; the runs' files are gone when it returns.
pybind11::list SortChunkInRuns(std::string_view text, const std::vector<external::Bound>& splitters,
                               const ChunkSorting& sorting);

}  // namespace vesmarin::python
