// A sorted chunk of names written as one run: its records laid out on
// several threads, a slice of the order each, while the slices laid out
// before are handed to the run's writer, in order, on a thread of their own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vesmarin/external/run_format.h"
#include "vesmarin/internal/worker_pool.h"

namespace vesmarin::external {

// The keys of a chunk's records: Of is called on every thread of the
// layout, `slice` telling which (0 to threads - 1), so that each may keep a
// collation of its own.
class RecordKeys {
 public:
  virtual ~RecordKeys() = default;
  // The key of name `name`, line `line` of the chunk, in `key`.
  virtual void Of(unsigned slice, std::uint32_t line, std::string_view name,
                  std::string& key) const = 0;
};

// Lays out the names `order` picks from `names`, in that order, the k-th
// with the position firstPosition + order[k], a sample at least every
// `sampleBytes` bytes, on `threads` threads (`pool`'s, or threads of its own
// when null), and hands them to `writer`.
void WriteSortedRun(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
                    std::uint64_t firstPosition, const RecordKeys& keys, unsigned threads,
                    std::uint64_t sampleBytes, RunWriter& writer,
                    internal::WorkerPool* pool = nullptr);

}  // namespace vesmarin::external
