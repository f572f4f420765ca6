#include "external/make_runs.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "vesmarin/external/run_layout.h"
#include "vesmarin/external/run_making.h"
#include "vesmarin/internal/crew.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/sort_key.h"

namespace vesmarin::cli {
namespace {

// The groups of equal names of a sorted `order` in the reverse order, each
// group's names as they were: where the groups start is found on every
// thread, each with a collation of its own.
std::vector<std::uint32_t> ReverseGroupsOf(std::span<const std::string_view> names,
                                           const std::vector<std::uint32_t>& order,
                                           const Collation* collation, unsigned threads,
                                           internal::WorkerPool* pool) {
  std::vector<std::uint8_t> starts(order.size());
  internal::ForEachSlice(
      pool, order.size(), threads, [&](unsigned, std::size_t begin, std::size_t end) {
        const std::unique_ptr<Collation> own = collation != nullptr ? collation->Clone() : nullptr;
        for (std::size_t k = begin; k < end; ++k) {
          const std::string_view a = k > 0 ? names[order[k - 1]] : std::string_view();
          const std::string_view b = names[order[k]];
          starts[k] = k == 0 ||
                      (own ? own->Compare(a, b) : CompareNames(a, b, NumberLimit::kAnyLength)) != 0;
        }
      });
  std::vector<std::uint32_t> reversed;
  reversed.reserve(order.size());
  for (std::size_t end = order.size(); end > 0;) {
    std::size_t begin = end - 1;
    while (starts[begin] == 0) --begin;
    reversed.insert(reversed.end(), order.begin() + static_cast<std::ptrdiff_t>(begin),
                    order.begin() + static_cast<std::ptrdiff_t>(end));
    end = begin;
  }
  return reversed;
}

// Whether a name's first number is too large, looked for on every thread.
bool AnyTooLarge(std::span<const std::string_view> names, unsigned threads,
                 internal::WorkerPool* pool) {
  std::atomic<bool> found{false};
  internal::ForEachSlice(pool, names.size(), threads,
                         [&](unsigned, std::size_t begin, std::size_t end) {
                           for (std::size_t k = begin; k < end && !found; ++k) {
                             if (!NaturalNumberFits(names[k])) found = true;
                           }
                         });
  return found;
}

// Runs the stage: each chunk sorted and written as a run while the next is
// read, and each run's writer finished while the next chunk is sorted.
class RunMaker {
 public:
  RunMaker(const RunMaking& making, ChunkReader& reader, RunFolders& folders)
      : making_(making), reader_(reader), folders_(folders), reading_(making.threads) {}

  MadeRuns Make(NameChunk& first);

 private:
  template <class Sorted>
  void WriteRun(const NameChunk& chunk, const Sorted& sorted);
  std::vector<std::uint32_t> SortChunk(const NameChunk& chunk, std::optional<KeyedChunk>& keyed,
                                       unsigned threads);
  std::vector<std::uint32_t> SortChunkWithin(const NameChunk& chunk,
                                             std::optional<KeyedChunk>& keyed);
  void LayOut(const NameChunk& chunk, const std::vector<std::uint32_t>& order,
              const std::optional<KeyedChunk>& keyed, RunFileWriter& writer);
  void FinishLater(std::unique_ptr<RunFileWriter> writer);
  void WaitForRuns();

  const RunMaking& making_;
  ChunkReader& reader_;
  RunFolders& folders_;
  MadeRuns made_;
  std::unique_ptr<RunFileWriter> finishing_;  // the last run's writer, being finished
  // The threads that split the next chunk into names while the run's pool
  // sorts and lays out the one before: a pool of their own, for all chunks.
  internal::WorkerPool reading_;
  std::future<void> finished_;
};

MadeRuns RunMaker::Make(NameChunk& first) {
  // Each chunk's records are laid out and written while the next chunk is
  // read on a thread of its own: the sorted chunk then holds only its text,
  // its names' views and their order, and the two chunks less than the sort
  // of one took.
  NameChunk second;
  NameChunk* current = &first;
  NameChunk* next = &second;
  for (;;) {
    std::future<bool> reading;
    auto read = [this, next] {
      return reader_.Next(*next, making_.budget, making_.collation != nullptr, making_.threads,
                          &reading_);
    };
    WriteRun(*current, [&] {
      // One thread reads after the run is written, as do all where no thread
      // can be started.
      if (making_.threads < 2) return;
      try {
        reading = std::async(std::launch::async, read);
      } catch (const std::system_error&) {
      }
    });
    current->names.reset();
    current->input.bytes.Release();
    if (!(reading.valid() ? reading.get() : read())) break;
    std::swap(current, next);
  }
  WaitForRuns();
  return std::move(made_);
}

// One chunk sorted in memory, by the names' order and then by position, and
// written as a run; sorted() is called once the sort is done.
template <class Sorted>
void RunMaker::WriteRun(const NameChunk& chunk, const Sorted& sorted) {
  // With -k, the lines by their keys, which the records then carry.
  std::optional<KeyedChunk> keyed;
  if (making_.keyed != nullptr) {
    keyed.emplace(*making_.keyed, chunk, reader_.Starts(), std::max(making_.threads, 1u),
                  making_.pool);
  }
  const std::vector<std::uint32_t> order = SortChunkWithin(chunk, keyed);
  sorted();
  made_.runs.push_back(folders_.NewRun());
  Run& run = made_.runs.back();
  auto writer = std::make_unique<RunFileWriter>(run, making_.compress);
  LayOut(chunk, order, keyed, *writer);
  run.samples = std::move(writer->Records().Samples());
  run.size = writer->Records().Size();
  FinishLater(std::move(writer));
}

// SortChunk on the plan's threads; where memory runs out on them, on one,
// which holds one collator and no other thread's buffers.
std::vector<std::uint32_t> RunMaker::SortChunkWithin(const NameChunk& chunk,
                                                     std::optional<KeyedChunk>& keyed) {
  try {
    return SortChunk(chunk, keyed, making_.threads);
  } catch (const std::bad_alloc&) {
    // Lines sorted by keys were sorted before, and their order taken.
    if (making_.threads < 2 || keyed) throw;
  }
  return SortChunk(chunk, keyed, 1);
}

// The chunk's order, and whether a first number is too large.
std::vector<std::uint32_t> RunMaker::SortChunk(const NameChunk& chunk,
                                               std::optional<KeyedChunk>& keyed, unsigned threads) {
  const std::span<const std::string_view> names = chunk.names->View();
  const NameSortSettings settings{threads, true, NumberLimit::kAnyLength, nullptr, making_.pool};
  threads = std::max(threads, 1u);
  std::vector<std::uint32_t> order = keyed ? keyed->TakeOrder()
                                     : making_.collation != nullptr
                                         ? CollationSortOrder(names, *making_.collation, settings)
                                         : NaturalSortOrder(names, settings);
  if (making_.reverse && !keyed)
    order = ReverseGroupsOf(names, order, making_.collation, threads, making_.pool);
  if (making_.collation == nullptr && making_.numbers == NumberLimit::kInt32 && !made_.overflow) {
    made_.overflow = AnyTooLarge(names, threads, making_.pool);
  }
  return order;
}

// The keys the records carry: -k's, the collation's (a copy of it for each
// thread) or the natural order's.
class ChunkKeys : public external::RecordKeys {
 public:
  ChunkKeys(const Collation* collation, const std::optional<KeyedChunk>& keyed, unsigned threads)
      : keyed_(keyed), collations_(threads) {
    if (keyed || collation == nullptr) return;
    for (auto& own : collations_) own = collation->Clone();
  }

  void Of(unsigned slice, std::uint32_t line, std::string_view name,
          std::string& key) const override {
    if (keyed_) {
      key.assign(keyed_->Key(line));
    } else if (collations_[slice]) {
      external::CollationRecordKey(*collations_[slice], name, key);
    } else {
      external::NaturalRecordKey(name, key);
    }
  }

 private:
  const std::optional<KeyedChunk>& keyed_;
  std::vector<std::unique_ptr<Collation>> collations_;
};

// The records laid out on every thread by the library, while the slices laid
// out before are written.
void RunMaker::LayOut(const NameChunk& chunk, const std::vector<std::uint32_t>& order,
                      const std::optional<KeyedChunk>& keyed, RunFileWriter& writer) {
  const unsigned threads = std::max(making_.threads, 1u);
  const ChunkKeys keys(making_.collation, keyed, threads);
  external::WriteSortedRun(chunk.names->View(), order, chunk.firstPosition, keys, threads,
                           making_.sampleBytes, writer.Records(), making_.pool);
}

// A run's writer finished on a thread of its own, so that a compress program
// still at work on the run's last bytes keeps at it while the next chunk is
// sorted; the run before is waited for first.
void RunMaker::FinishLater(std::unique_ptr<RunFileWriter> writer) {
  WaitForRuns();
  finishing_ = std::move(writer);
  if (making_.threads > 1) {
    try {
      finished_ = std::async(std::launch::async, [this] { finishing_->Finish(); });
      return;
    } catch (const std::system_error&) {
    }
  }
  finishing_->Finish();  // on one thread, or with no thread to spare: here
}

void RunMaker::WaitForRuns() {
  if (finished_.valid()) finished_.get();
  finishing_.reset();
}

}  // namespace

MadeRuns MakeRuns(const RunMaking& making, ChunkReader& reader, NameChunk& first,
                  RunFolders& folders) {
  RunMaker maker(making, reader, folders);
  return maker.Make(first);
}

}  // namespace vesmarin::cli
