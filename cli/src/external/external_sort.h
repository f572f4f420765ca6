// Sorting input larger than the memory budget: chunks sorted in memory by the
// library's sorts and written as runs to temporary files (make_runs.h),
// merged a batch at a time (merge_batches.h), and the last merge written out
// (write_stable.h, write_exact.h). The bytes written are those the sort of
// the whole input in memory writes:
//  - with --stable, the runs are merged by the names' order and then by input
//    position, which is that sort's order;
//  - without it, the list's quicksort decides the order among equal names,
//    which needs the whole list: each name's rank (its group's number in the
//    merged order) is kept in memory by input position, the quicksort's
//    steps are replayed on the ranks, and a last pass over the merged names
//    writes each group in the order they give;
//  - a number too large in the natural order is reported as that sort
//    reports it: the one its first partition pass meets first, found from
//    each name's side of the pivot (number_error.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "external/long_lines.h"
#include "keyed_runs.h"
#include "name_chunks.h"
#include "name_output.h"
#include "vesmarin/collation.h"
#include "vesmarin/internal/worker_pool.h"
#include "vesmarin/name_compare.h"

namespace vesmarin::cli {

struct ExternalPlan {
  const Collation* collation = nullptr;  // none: the natural order
  NumberLimit numbers = NumberLimit::kInt32;
  bool reverse = false;
  bool stable = false;
  bool unique = false;
  Separator separator = Separator::kLineEnd;
  LineEnd lineEnd = LineEnd::kLf;
  std::optional<std::string> output;  // -o FILE
  unsigned threads = 1;
  // The run's pool of workers, for the phases on the calling thread (the
  // reading ahead of the next chunk starts threads of its own); none: each
  // phase starts its own.
  internal::WorkerPool* pool = nullptr;
  std::uint64_t budget = 0;
  std::vector<std::string> folders;  // used in turn
  unsigned batch = 16;
  std::string compress;  // the compress program, or none
  // With -k, the lines are sorted by keys: the chunks by KeyedChunk, which
  // checks the keys' numbers (`numbers` is then of any length), the runs
  // ordered by its keys, `collation` the keys' own.
  const KeyedRuns* keyed = nullptr;
  // Lines the reader sent away as too long for the budget (long_lines.h).
  LongLines* longs = nullptr;
};

// Sorts what `reader` reads on, `first` holding its first chunk, and writes
// the names. Throws EConvertError with the name's place, InputError,
// TemporaryFileError, CompressError, TieMemoryError (before anything is
// written) and OutputError.
void SortInRuns(const ExternalPlan& plan, ChunkReader& reader, NameChunk& first);

}  // namespace vesmarin::cli
