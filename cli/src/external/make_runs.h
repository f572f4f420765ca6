// The first stage of the external sort: the input read a chunk at a time,
// each chunk sorted in memory by the library's sorts and written as a run
// (its records laid out by vesmarin/external/run_layout.h) while the next
// chunk is read.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "external/run_files.h"
#include "keyed_runs.h"
#include "name_chunks.h"
#include "vesmarin/collation.h"
#include "vesmarin/internal/worker_pool.h"
#include "vesmarin/name_compare.h"

namespace vesmarin::cli {

// What making the runs needs of the plan.
struct RunMaking {
  const Collation* collation = nullptr;  // none: the natural order
  NumberLimit numbers = NumberLimit::kInt32;
  bool reverse = false;
  unsigned threads = 1;
  std::uint64_t budget = 0;              // a chunk's memory
  const KeyedRuns* keyed = nullptr;      // -k: the lines sorted by keys
  std::string compress;                  // the compress program, or none
  std::uint64_t sampleBytes = 0;         // a run's bytes between two samples
  internal::WorkerPool* pool = nullptr;  // the sort's and layout's threads; none: their own
};

struct MadeRuns {
  std::deque<Run> runs;  // in input order
  // Whether a first number is too large in the natural order with numbers
  // limited, which the sort in memory reports.
  bool overflow = false;
};

// Sorts what `reader` reads on, `first` holding its first chunk, into runs
// in `folders`. Throws InputError, TemporaryFileError, CompressError, and
// EConvertError with the line's place for a key's number (-k).
MadeRuns MakeRuns(const RunMaking& making, ChunkReader& reader, NameChunk& first,
                  RunFolders& folders);

}  // namespace vesmarin::cli
