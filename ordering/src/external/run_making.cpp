/*
 * Writes a sorted run while laying out its next records. Threads each lay out a slice of a batch
 * into their own RunLayout, and a background task passes the finished batch to the writer, slice
 * by slice. The two sets of layouts take turns, one being filled while the other is written.
 */
#include "vesmarin/external/run_making.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <vector>

#include "vesmarin/external/run_layout.h"
#include "vesmarin/internal/crew.h"

namespace vesmarin::external {
namespace {

// Names a thread lays out as records at a time.
constexpr std::size_t kRecordsPerSlice = 1 << 13;

}  // namespace

void WriteSortedRun(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
                    std::uint64_t firstPosition, const RecordKeys& keys, unsigned threads,
                    std::uint64_t sampleBytes, RunWriter& writer, internal::WorkerPool* pool) {
  threads = std::max(threads, 1u);
  std::vector<RunLayout> sets[2] = {std::vector<RunLayout>(threads, RunLayout(sampleBytes)),
                                    std::vector<RunLayout>(threads, RunLayout(sampleBytes))};
  auto write = [&writer, &sets, threads](int set) {
    for (unsigned slice = 0; slice < threads; ++slice) {
      const RunLayout& layout = sets[set][slice];
      writer.AddRecords(layout.Bytes(), layout.Samples());
    }
  };
  const std::size_t step = kRecordsPerSlice * threads;
  // Declared after `sets` and `write`: when an exception leaves the function, the future's
  // destructor waits for the task before the layouts it reads are destroyed.
  std::future<void> writing;
  int set = 0;
  for (std::size_t first = 0; first < order.size(); first += step, set = 1 - set) {
    const std::size_t last = std::min(order.size(), first + step);
    internal::RunSlices(pool, threads, [&](unsigned slice) {
      // Ten records on four threads split at 0, 2, 5, 7 and 10, without gap or overlap.
      const std::size_t begin = first + (last - first) * slice / threads;
      const std::size_t end = first + (last - first) * (slice + 1) / threads;
      RunLayout& layout = sets[set][slice];
      layout.Restart();
      const auto keyOf = [&](std::uint32_t line, std::string_view name, std::string& key) {
        keys.Of(slice, line, name, key);
      };
      LayOutSorted(names, order.subspan(begin, end - begin), firstPosition, keyOf, layout);
    });
    // Waiting here keeps the batches in order and the writer in one thread's hands, and frees the
    // other set for the next round. It also rethrows what a failed write threw.
    if (writing.valid()) writing.get();
    try {
      writing = std::async(std::launch::async, write, set);
    } catch (const std::system_error&) {
      write(set);  // no thread to spare: written here
    }
  }
  if (writing.valid()) writing.get();
}

}  // namespace vesmarin::external
