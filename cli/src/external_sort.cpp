#include "external_sort.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "cli_errors.h"
#include "memory_budget.h"
#include "run_files.h"
#include "run_merge.h"
#include "system/output_file.h"
#include "system/system_io.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/internal/crew.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/sort_key.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kOutputBlock = 1 << 20;
// Names a thread lays out as records at a time.
constexpr std::size_t kRecordsPerSlice = 1 << 13;
// What the exact order of equal names holds per name: its rank and its place
// in the order (4 bytes each), and the quicksort's index of the ranks.
constexpr std::uint64_t kTieBytesPerName = 9;
// The buffer a run kept by the exact order's merge is read back through.
constexpr std::size_t kKeptBuffer = 1 << 20;
// Records a merge on one thread takes between two calls of its finish.
constexpr std::uint64_t kFinishEvery = 128;
// Ranks a merge on one thread holds before it puts them in place.
constexpr std::size_t kScatterBatch = 1 << 16;

// A run in a temporary file, and the folder it lies in.
struct Run {
  TemporaryFile file;
  std::string folder;
  std::vector<Sample> samples;  // in the run's order
  std::uint64_t size = 0;
};

// Where a range of the merged order starts or ends: a sampled record's key
// and position.
struct Bound {
  std::string key;
  std::uint64_t position = 0;

  Record View() const { return {key, {}, position}; }
};

// One run's records from a sample on, those before `from` passed over, up to
// `to` (none: to the end).
class RangeSource : public RecordSource {
 public:
  RangeSource(const Run& run, std::size_t buffer, std::uint64_t offset, const Bound* from,
              const Bound* to, const RecordOrder& order)
      : reader_(run.file, run.folder, "", buffer, offset), from_(from), to_(to), order_(order) {}

  bool Next() override {
    while (reader_.Next()) {
      const Record& record = reader_.Current();
      if (from_ != nullptr) {
        if (order_.Before(record, from_->View())) continue;
        from_ = nullptr;
      }
      if (to_ != nullptr && !order_.Before(record, to_->View())) return false;
      current_ = record;
      return true;
    }
    return false;
  }

 private:
  RunReader reader_;
  const Bound* from_;
  const Bound* to_;
  const RecordOrder& order_;
};

// The names written one a line, to standard output or the -o file, which is
// opened only now that nothing can fail before the first byte.
class NameWriter {
 public:
  NameWriter(const std::optional<std::string>& output, LineEnd lineEnd) {
    end_ = LineEndBytes(lineEnd);
    if (output) file_.emplace(*output);
    fd_ = file_ ? file_->Fd() : system::kStandardOutput;
    buffer_.reserve(kOutputBlock);
  }

  void Add(std::string_view name) {
    if (buffer_.size() + name.size() + end_.size() > kOutputBlock) Flush();
    if (name.size() + end_.size() > kOutputBlock) {
      WriteAll(fd_, name);
      WriteAll(fd_, end_);
      return;
    }
    buffer_.append(name);
    buffer_.append(end_);
  }

  // Lines already ended.
  void AddLines(std::string_view lines) {
    if (buffer_.size() + lines.size() > kOutputBlock) Flush();
    if (lines.size() > kOutputBlock) {
      WriteAll(fd_, lines);
    } else {
      buffer_.append(lines);
    }
  }

  std::string_view End() const noexcept { return end_; }

  void Finish() {
    Flush();
    if (file_) file_->Commit();
  }

 private:
  void Flush() {
    WriteAll(fd_, buffer_);
    buffer_.clear();
  }

  std::optional<OutputFile> file_;
  int fd_;
  std::string_view end_;
  std::string buffer_;
};

// A copy of one record, kept past the source's next one.
struct HeldRecord {
  std::string key;
  std::string name;
  std::uint64_t position = 0;
  bool held = false;

  Record View() const { return {key, name, position}; }
  void Hold(const Record& record) {
    key.assign(record.key);
    name.assign(record.name);
    position = record.position;
    held = true;
  }
};

class ExternalSort {
 public:
  ExternalSort(const ExternalPlan& plan, ChunkReader& reader)
      : plan_(plan), reader_(reader), order_(plan.reverse) {
    // Each source of a merge holds a descriptor, two with a compress program,
    // and the merge's output one or two more.
    const unsigned perSource = plan.compress.empty() ? 1 : 2;
    const unsigned left = DescriptorsLeft();
    batch_ = std::max(2u, std::min(plan.batch, left > 8 ? (left - 8) / perSource : 2));
  }

  void Sort(NameChunk& first) {
    // Each chunk's records are laid out and written while the next chunk is
    // read on a thread of its own: the sorted chunk then holds only its
    // text, its names' views and their order, and the two chunks less than
    // the sort of one took.
    NameChunk second;
    NameChunk* current = &first;
    NameChunk* next = &second;
    for (;;) {
      std::future<bool> reading;
      auto read = [this, next] {
        return reader_.Next(*next, plan_.budget, plan_.collation != nullptr, plan_.threads);
      };
      WriteRun(*current, [&] {
        // One thread reads after the run is written, as do all where no
        // thread can be started.
        if (plan_.threads < 2) return;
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
    // Merged a batch at a time until one merge takes what is left.
    while (runs_.size() > batch_) {
      std::vector<Run*> batch;
      for (unsigned k = 0; k < batch_; ++k) batch.push_back(&runs_[k]);
      Run merged = NewRun();
      {
        // On every thread, range by range, each range's records sampled as
        // a run's are.
        RunWriter writer(merged.file, merged.folder, plan_.compress);
        struct Slot {
          std::string records;
          std::vector<Sample> samples;
          std::uint64_t sampledAt = 0;  // the bytes of the range before its last sample
          std::uint64_t written = 0;    // the range's bytes already written
          HeldRecord before;            // the range's last record
        };
        std::vector<Slot> slots(std::max(plan_.threads, 1u));
        const std::uint64_t sampleBytes = SampleBytes();
        MergeInRanges(
            batch, PlanMerge(batch, RangeTarget(), false),
            [&](unsigned slot, const Record& record) {
              Slot& at = slots[slot];
              const std::uint64_t offset = at.written + at.records.size();
              const bool sampled = !at.before.held || offset - at.sampledAt >= sampleBytes;
              if (sampled) {
                at.samples.push_back({std::string(record.key), record.position, at.records.size()});
                at.sampledAt = offset;
              }
              const Record before = at.before.View();
              AppendRecord(at.records, record.key, record.name, record.position,
                           sampled ? nullptr : &before);
              at.before.Hold(record);
            },
            [&](unsigned slot) {
              Slot& at = slots[slot];
              writer.AddRecords(at.records, at.samples);
              at.written += at.records.size();
              at.records.clear();
              at.samples.clear();
            },
            [&](unsigned slot, std::size_t) {
              // A range's first record shares nothing: the range before it
              // may be another thread's.
              slots[slot].before.held = false;
            });
        writer.Finish();
        merged.samples = std::move(writer.Samples());
        merged.size = writer.Size();
      }
      for (unsigned k = 0; k < batch_; ++k) runs_.pop_front();
      runs_.push_back(std::move(merged));
    }
    std::vector<Run*> last;
    for (Run& run : runs_) last.push_back(&run);
    if (overflow_ && plan_.numbers == NumberLimit::kInt32) RaiseFirstError(last);
    if (plan_.stable) {
      WriteStable(last);
    } else {
      WriteExact(last);
    }
  }

 private:
  Run NewRun() {
    Run run;
    run.folder = plan_.folders[next_++ % plan_.folders.size()];
    run.file.CreateIn(run.folder, "vesmarin-sort-", Removal::kBySystem);
    return run;
  }

  // One chunk sorted in memory, by the names' order and then by position,
  // and written as a run; sorted() is called once the sort is done.
  template <class Sorted>
  void WriteRun(const NameChunk& chunk, const Sorted& sorted) {
    const std::span<const std::string_view> names = chunk.names->View();
    const NameSortSettings settings{plan_.threads, true, NumberLimit::kAnyLength};
    const unsigned threads = std::max(plan_.threads, 1u);
    // With -k, the lines by their keys, which the records then carry.
    std::optional<KeyedChunk> keyed;
    if (plan_.keyed != nullptr) keyed.emplace(*plan_.keyed, chunk, reader_.Starts(), threads);
    std::vector<std::uint32_t> order = keyed ? keyed->TakeOrder()
                                       : plan_.collation != nullptr
                                           ? CollationSortOrder(names, *plan_.collation, settings)
                                           : NaturalSortOrder(names, settings);
    if (plan_.reverse && !keyed) order = ReverseGroupsOf(names, order, threads);
    if (plan_.collation == nullptr && plan_.numbers == NumberLimit::kInt32 && !overflow_) {
      std::atomic<bool> found{false};
      internal::ForEachSlice(names.size(), threads,
                             [&](unsigned, std::size_t begin, std::size_t end) {
                               for (std::size_t k = begin; k < end && !found; ++k) {
                                 if (!NaturalNumberFits(names[k])) found = true;
                               }
                             });
      overflow_ = found;
    }
    sorted();
    runs_.push_back(NewRun());
    Run& run = runs_.back();
    auto writer = std::make_unique<RunWriter>(run.file, run.folder, plan_.compress);
    // The records laid out on every thread, a slice each, while the slices
    // laid out before are written, in order, by a thread of their own.
    std::vector<std::string> slices[2] = {std::vector<std::string>(threads),
                                          std::vector<std::string>(threads)};
    std::vector<std::vector<Sample>> samples[2] = {std::vector<std::vector<Sample>>(threads),
                                                   std::vector<std::vector<Sample>>(threads)};
    std::vector<std::unique_ptr<Collation>> collations(threads);
    const std::size_t step = kRecordsPerSlice * threads;
    const std::uint64_t sampleBytes = SampleBytes();
    auto write = [&writer, &slices, &samples, threads](int set) {
      for (unsigned slice = 0; slice < threads; ++slice) {
        writer->AddRecords(slices[set][slice], samples[set][slice]);
      }
    };
    std::future<void> writing;
    int set = 0;
    for (std::size_t first = 0; first < order.size(); first += step, set = 1 - set) {
      const std::size_t last = std::min(order.size(), first + step);
      internal::RunSlices(threads, [&](unsigned slice) {
        std::string& bytes = slices[set][slice];
        bytes.clear();
        samples[set][slice].clear();
        const std::size_t begin = first + (last - first) * slice / threads;
        const std::size_t end = first + (last - first) * (slice + 1) / threads;
        std::string key;
        std::string lastKey;
        std::size_t sampledAt = 0;
        if (plan_.collation != nullptr && !keyed && !collations[slice]) {
          collations[slice] = plan_.collation->Clone();
        }
        for (std::size_t k = begin; k < end; ++k) {
          // The names are read in their sorted order, all over the chunk:
          // their views and bytes are fetched a few names ahead.
          if (k + 16 < end) __builtin_prefetch(&names[order[k + 16]]);
          if (k + 8 < end) __builtin_prefetch(names[order[k + 8]].data());
          const std::string_view name = names[order[k]];
          if (keyed) {
            key.assign(keyed->Key(order[k]));
          } else if (plan_.collation != nullptr) {
            MakeKey(*collations[slice], name, key);
          } else {
            key.resize(NaturalSortKeyBound(name.size()));
            key.resize(
                NaturalSortKey(name, reinterpret_cast<std::uint8_t*>(key.data()), key.size()));
          }
          // A slice's first record is sampled, and so share nothing.
          const bool sampled = k == begin || bytes.size() - sampledAt >= sampleBytes;
          if (sampled) {
            samples[set][slice].push_back({key, chunk.firstPosition + order[k], bytes.size()});
            sampledAt = bytes.size();
          }
          const Record before{lastKey, k > begin ? names[order[k - 1]] : std::string_view(), 0};
          AppendRecord(bytes, key, name, chunk.firstPosition + order[k],
                       sampled ? nullptr : &before);
          key.swap(lastKey);
        }
      });
      if (writing.valid()) writing.get();
      try {
        writing = std::async(std::launch::async, write, set);
      } catch (const std::system_error&) {
        write(set);  // no thread to spare: written here
      }
    }
    if (writing.valid()) writing.get();
    run.samples = std::move(writer->Samples());
    run.size = writer->Size();
    FinishLater(std::move(writer));
  }

  // A run's writer finished on a thread of its own, so that a compress
  // program still at work on the run's last bytes keeps at it while the
  // next chunk is sorted; the run before is waited for first.
  void FinishLater(std::unique_ptr<RunWriter> writer) {
    WaitForRuns();
    finishing_ = std::move(writer);
    if (plan_.threads > 1) {
      try {
        finished_ = std::async(std::launch::async, [this] { finishing_->Finish(); });
        return;
      } catch (const std::system_error&) {
      }
    }
    finishing_->Finish();  // on one thread, or with no thread to spare: here
  }

  void WaitForRuns() {
    if (finished_.valid()) finished_.get();
    finishing_.reset();
  }

  // The groups of equal names of a sorted `order` in the reverse order, each
  // group's names as they were: where the groups start is found on every
  // thread, each with a collation of its own.
  std::vector<std::uint32_t> ReverseGroupsOf(std::span<const std::string_view> names,
                                             const std::vector<std::uint32_t>& order,
                                             unsigned threads) const {
    std::vector<std::uint8_t> starts(order.size());
    internal::ForEachSlice(
        order.size(), threads, [&](unsigned, std::size_t begin, std::size_t end) {
          const std::unique_ptr<Collation> own =
              plan_.collation != nullptr ? plan_.collation->Clone() : nullptr;
          for (std::size_t k = begin; k < end; ++k) {
            const std::string_view a = k > 0 ? names[order[k - 1]] : std::string_view();
            const std::string_view b = names[order[k]];
            starts[k] = k == 0 || (own ? own->Compare(a, b)
                                       : CompareNames(a, b, NumberLimit::kAnyLength)) != 0;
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

  static void MakeKey(const Collation& collation, std::string_view name, std::string& key) {
    if (key.size() < name.size() * 4 + 16) key.resize(name.size() * 4 + 16);
    auto* room = reinterpret_cast<std::uint8_t*>(key.data());
    std::size_t size = collation.SortKey(name, room, key.size());
    if (size > key.size()) {
      key.resize(size);
      size = collation.SortKey(name, reinterpret_cast<std::uint8_t*>(key.data()), key.size());
    }
    if (size == 0) throw Exception("no collation key for a name: " + std::string(name));
    key.resize(size);
  }

  void Merge(const std::vector<Run*>& runs, const std::function<void(const Record&)>& sink) {
    const std::size_t buffer = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(plan_.budget / (runs.size() + 1), 64 << 10, 4 << 20));
    std::vector<std::unique_ptr<RunReader>> readers;
    std::vector<RecordSource*> sources;
    for (Run* run : runs) {
      readers.push_back(
          std::make_unique<RunReader>(run->file, run->folder, plan_.compress, buffer));
      sources.push_back(readers.back().get());
    }
    MergeSources(sources, order_, sink);
  }

  // The merged order cut into ranges of about `target` bytes of records, at
  // sampled records: the bounds between them.
  std::vector<Bound> PlanRanges(const std::vector<Run*>& runs, std::uint64_t target) const {
    struct Weighed {
      const Sample* sample;
      std::uint64_t bytes;  // to the run's next sample
    };
    std::vector<Weighed> all;
    std::uint64_t total = 0;
    for (const Run* run : runs) {
      for (std::size_t k = 0; k < run->samples.size(); ++k) {
        const std::uint64_t next =
            k + 1 < run->samples.size() ? run->samples[k + 1].offset : run->size;
        all.push_back({&run->samples[k], next - run->samples[k].offset});
        total += next - run->samples[k].offset;
      }
    }
    std::sort(all.begin(), all.end(), [this](const Weighed& a, const Weighed& b) {
      return order_.Before({a.sample->key, {}, a.sample->position},
                           {b.sample->key, {}, b.sample->position});
    });
    std::vector<Bound> bounds;
    std::uint64_t sum = 0;
    for (const Weighed& weighed : all) {
      if (sum >= target * (bounds.size() + 1) && total - sum >= target / 2) {
        bounds.push_back({weighed.sample->key, weighed.sample->position});
      }
      sum += weighed.bytes;
    }
    return bounds;
  }

  // Where `run` holds the first record at or after `bound`, about: the offset
  // of its last sample not after it.
  std::uint64_t StartOf(const Run& run, const Bound& bound) const {
    const auto after = std::upper_bound(run.samples.begin(), run.samples.end(), bound,
                                        [this](const Bound& at, const Sample& s) {
                                          return order_.Before(at.View(), {s.key, {}, s.position});
                                        });
    return after == run.samples.begin() ? 0 : (after - 1)->offset;
  }

  // How a merge is cut: the threads it runs on, and the bounds between its
  // ranges (none on one thread).
  struct RangePlan {
    unsigned threads = 1;
    std::vector<Bound> bounds;
  };

  // Each range reads every run through a descriptor of its own: no more
  // ranges at once than the open-file limit leaves room for. Runs through a
  // compress program cannot be read from the middle: they are merged as one
  // range on one thread. With `wholeGroups`, every bound goes before the
  // first name of its group, so that no group of equal names is cut.
  RangePlan PlanMerge(const std::vector<Run*>& runs, std::uint64_t target, bool wholeGroups) const {
    RangePlan plan;
    const unsigned left = DescriptorsLeft();
    plan.threads = static_cast<unsigned>(std::clamp<std::size_t>(
        left > 8 ? (left - 8) / runs.size() : 1, 1, std::max(plan_.threads, 1u)));
    if (!plan_.compress.empty()) plan.threads = 1;
    if (plan.threads == 1) return plan;
    plan.bounds = PlanRanges(runs, target);
    if (wholeGroups) {
      for (Bound& bound : plan.bounds) bound.position = 0;
    }
    return plan;
  }

  struct NoBegin {
    void operator()(unsigned, std::size_t) const {}
  };

  // A merge on the threads of `ranges`: the merged order in ranges, a round
  // of ranges at a time, each merged by work(slot, record) into what its
  // slot holds, begin(slot, range) called before a range's first record;
  // then finish(slot) for each range of the round, in order, on this
  // thread. On one thread finish is called every so often, so that the slot
  // holds little.
  template <class Work, class Finish, class Begin = NoBegin>
  void MergeInRanges(const std::vector<Run*>& runs, const RangePlan& ranges, const Work& work,
                     const Finish& finish, const Begin& begin = Begin()) {
    const unsigned threads = ranges.threads;
    if (threads == 1) {
      std::uint64_t count = 0;
      begin(0u, std::size_t{0});
      Merge(runs, [&](const Record& record) {
        work(0u, record);
        if (++count % kFinishEvery == 0) finish(0u);
      });
      finish(0u);
      return;
    }
    const std::vector<Bound>& bounds = ranges.bounds;
    const std::size_t count = bounds.size() + 1;
    const std::size_t buffer = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(plan_.budget / (4 * threads * runs.size()), 16 << 10, 1 << 20));
    for (std::size_t first = 0; first < count; first += threads) {
      const auto round = static_cast<unsigned>(std::min<std::size_t>(threads, count - first));
      internal::RunSlices(round, [&](unsigned slot) {
        const std::size_t range = first + slot;
        const Bound* from = range > 0 ? &bounds[range - 1] : nullptr;
        const Bound* to = range < bounds.size() ? &bounds[range] : nullptr;
        std::vector<std::unique_ptr<RangeSource>> readers;
        std::vector<RecordSource*> sources;
        for (const Run* run : runs) {
          readers.push_back(std::make_unique<RangeSource>(
              *run, buffer, from != nullptr ? StartOf(*run, *from) : 0, from, to, order_));
          sources.push_back(readers.back().get());
        }
        begin(slot, range);
        MergeSources(sources, order_, [&](const Record& record) { work(slot, record); });
      });
      for (unsigned slot = 0; slot < round; ++slot) finish(slot);
    }
  }

  // The bytes a range's output may take.
  std::uint64_t RangeTarget() const {
    return std::clamp<std::uint64_t>(plan_.budget / (3 * std::max(plan_.threads, 1u)), 16 << 10,
                                     32 << 20);
  }

  // The records' bytes between two samples of a run. A range reads each run
  // from the last sample before its bound, so about a sample's bytes more
  // than its share; and the samples of every run are held, some 100 bytes
  // each. A quarter of a range's share of each of a merge's runs keeps both
  // small: about 8 MiB of samples for 10^8 names with -S 100M.
  std::uint64_t SampleBytes() const {
    return std::clamp<std::uint64_t>(RangeTarget() / (4 * batch_), 1 << 10, 1 << 20);
  }

  void WriteStable(const std::vector<Run*>& runs) {
    NameWriter writer(plan_.output, plan_.lineEnd);
    // What a range leaves: its lines, and with -u the keys of its first and
    // last records and the length of its first line.
    struct Slot {
      std::string lines;
      HeldRecord first;
      HeldRecord last;
      std::size_t firstLine = 0;
    };
    std::vector<Slot> slots(std::max(plan_.threads, 1u));
    HeldRecord before;  // the last record of the ranges written
    const std::string_view end = writer.End();
    MergeInRanges(
        runs, PlanMerge(runs, RangeTarget(), false),
        [&](unsigned slot, const Record& record) {
          Slot& at = slots[slot];
          if (plan_.unique) {
            if (at.last.held && order_.Compare(at.last.View(), record) == 0) return;
            at.last.Hold(record);
            if (!at.first.held) {
              at.first.Hold(record);
              at.firstLine = record.name.size() + end.size();
            }
          }
          at.lines.append(record.name);
          at.lines.append(end);
        },
        [&](unsigned slot) {
          Slot& at = slots[slot];
          std::string_view lines = at.lines;
          if (plan_.unique && at.first.held) {
            // A group cut by the ranges' bound shows once.
            if (before.held && order_.Compare(before.View(), at.first.View()) == 0) {
              lines.remove_prefix(at.firstLine);
            }
            before = at.last;
          }
          writer.AddLines(lines);
          at.lines.clear();
          at.first.held = at.last.held = false;
        });
    writer.Finish();
  }

  // The names of a run kept by WriteExact, in its order, where every group of
  // equal names holds one text: -u keeps one of each.
  void WriteKept(const Run& kept) {
    NameWriter writer(plan_.output, plan_.lineEnd);
    RunReader reader(kept.file, kept.folder, plan_.compress, kKeptBuffer);
    std::string before;
    for (bool first = true; reader.Next(); first = false) {
      const std::string_view name = reader.Current().name;
      if (plan_.unique) {
        if (!first && name == before) continue;
        before.assign(name);
      }
      writer.Add(name);
    }
    writer.Finish();
  }

  // The number too large that the list's first partition pass meets first:
  // the pass compares every name it scans, and the pivot, with the pivot; a
  // name's side of the pivot is all the pass needs, and the positions it
  // reads are the input's own but for the last two it exchanged.
  void RaiseFirstError(const std::vector<Run*>& runs) {
    const std::uint64_t n = reader_.Count();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      throw Exception("More than 2147483647 names");
    }
    constexpr std::uint8_t kLess = 0, kEqual = 1, kGreater = 2, kTooLarge = 4;
    std::vector<std::uint8_t> sides(n);
    const std::uint64_t pivot = (n - 1) / 2;
    // In the merged order the pivot's group parts the names before it from
    // those after it; -r merges the other way round.
    const std::uint8_t before = plan_.reverse ? kGreater : kLess;
    const std::uint8_t after = plan_.reverse ? kLess : kGreater;
    enum { kBefore, kIn, kAfter } state = kBefore;
    HeldRecord group;
    std::vector<std::uint64_t> members;  // the group's positions, while before the pivot
    Merge(runs, [&](const Record& record) {
      if (!group.held || order_.Compare(group.View(), record) != 0) {
        group.Hold(record);
        members.clear();
        if (state == kIn) state = kAfter;
      }
      if (record.position == pivot) {
        state = kIn;
        for (const std::uint64_t member : members) sides[member] = kEqual;
      }
      const std::uint8_t side = state == kBefore ? before : state == kIn ? kEqual : after;
      sides[record.position] = side | (!NaturalNumberFits(record.name) ? kTooLarge : 0);
      if (state == kBefore) members.push_back(record.position);
    });
    std::int64_t exchangedLeft = -1, exchangedRight = -1;
    auto at = [&](std::int64_t k) {
      return k == exchangedLeft ? exchangedRight : k == exchangedRight ? exchangedLeft : k;
    };
    std::uint64_t failed = n;
    auto compare = [&](std::int64_t k) {
      const auto name = static_cast<std::uint64_t>(at(k));
      if (sides[name] & kTooLarge)
        failed = name;  // the scanned name is checked first
      else if (sides[pivot] & kTooLarge)
        failed = pivot;
      const std::uint8_t side = sides[name] & 3;
      return side == kLess ? -1 : side == kEqual ? 0 : 1;
    };
    std::int64_t i = 0;
    auto j = static_cast<std::int64_t>(n) - 1;
    do {
      while (compare(i) < 0 && failed == n) ++i;
      if (failed != n) break;
      while (compare(j) > 0 && failed == n) --j;
      if (failed != n) break;
      if (i <= j) {
        exchangedLeft = i;
        exchangedRight = j;
        ++i;
        --j;
      }
    } while (i <= j);
    if (failed == n) throw Exception("a number too large was not met by the sort");
    std::optional<EConvertError> found;
    Merge(runs, [&](const Record& record) {
      if (record.position != failed || found) return;
      try {
        CompareNames(record.name, record.name);
      } catch (const EConvertError& error) {
        found = error;
      }
    });
    if (!found) throw Exception("a number too large was not met by the sort");
    throw LocatedConvertError(PlaceOfPosition(reader_.Starts(), failed), *found);
  }

  void WriteExact(const std::vector<Run*>& runs) {
    const std::uint64_t n = reader_.Count();
    const std::uint64_t need = n * kTieBytesPerName;
    const bool tooMany = n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (tooMany || need > MemoryAllowance()) {
      throw TieMemoryError("the exact order of equal names needs " +
                           std::to_string((need + (1 << 20) - 1) >> 20) + " MiB of memory for " +
                           std::to_string(n) + " names" +
                           (tooMany ? " (at most 2147483647 names)" : ", more than can be had") +
                           "; --stable sorts at any size");
    }
    std::vector<std::uint32_t> ranks;
    try {
      ranks.resize(n);
    } catch (const std::bad_alloc&) {
      throw TieMemoryError("the exact order of equal names needs " + std::to_string(need >> 20) +
                           " MiB of memory for " + std::to_string(n) +
                           " names, more than can be had; --stable sorts at any size");
    }
    // Each name's rank, and whether a group holds names of different bytes:
    // only then does the quicksort's order among them show. A range numbers
    // its groups from 0; the ranges, in order, add the groups before them, a
    // group cut by a bound counting once (only on one thread: the bounds
    // leave groups whole), and note where in the merged order they start.
    const RangePlan ranges = PlanMerge(runs, RangeTarget(), true);
    // Through a compress program the runs are merged on one thread, and
    // merging them costs more than reading one file: the ranking merge keeps
    // the merged names and positions as a run of their own, which the
    // writing pass reads in place of merging the runs again.
    std::optional<Run> kept;
    if (!plan_.compress.empty() && ranges.threads == 1) kept.emplace(NewRun());
    std::vector<std::uint64_t> rangeStarts;
    bool distinct = false;
    std::uint32_t groups = 0;
    {
      struct Slot {
        // The ranks of the records merged, by position: from the range's
        // own groups, raised by the groups before the range once finished.
        std::vector<std::uint32_t> positions;
        std::vector<std::uint32_t> ranks;
        std::size_t finished = 0;  // of them
        std::size_t range = 0;
        std::uint32_t groups = 0;
        bool distinct = false;
        HeldRecord first;  // the first record of the range's first group, and of its last
        HeldRecord last;
        std::string kept;  // records for `kept`, the first sharing nothing
        std::string keptBefore;
      };
      std::vector<Slot> slots(std::max(ranges.threads, 1u));
      std::optional<RunWriter> keeper;
      if (kept) keeper.emplace(kept->file, kept->folder, plan_.compress);
      // The finished ranks go to their positions all over `ranks` in a
      // batch, fetched ahead (one at a time, each would wait on memory), on
      // the slot's thread when it starts its next range, and at the end.
      auto scatter = [&ranks](Slot& at) {
        const std::size_t count = at.finished;
        for (std::size_t k = 0; k < count; ++k) {
          if (k + 32 < count) __builtin_prefetch(&ranks[at.positions[k + 32]], 1);
          ranks[at.positions[k]] = at.ranks[k];
        }
        at.positions.erase(at.positions.begin(),
                           at.positions.begin() + static_cast<std::ptrdiff_t>(count));
        at.ranks.erase(at.ranks.begin(), at.ranks.begin() + static_cast<std::ptrdiff_t>(count));
        at.finished = 0;
      };
      HeldRecord before;  // the first record of the last group of the ranges done
      std::uint64_t merged = 0;
      MergeInRanges(
          runs, ranges,
          [&](unsigned slot, const Record& record) {
            Slot& at = slots[slot];
            if (!at.last.held || order_.Compare(at.last.View(), record) != 0) {
              at.last.Hold(record);
              if (!at.first.held) at.first.Hold(record);
              ++at.groups;
            } else if (record.name != at.last.name) {
              at.distinct = true;
            }
            at.positions.push_back(static_cast<std::uint32_t>(record.position));
            at.ranks.push_back(at.groups - 1);
            if (keeper) {
              const Record previous{{}, at.keptBefore, 0};
              AppendRecord(at.kept, {}, record.name, record.position,
                           at.kept.empty() ? nullptr : &previous);
              at.keptBefore.assign(record.name);
            }
          },
          [&](unsigned slot) {
            Slot& at = slots[slot];
            if (rangeStarts.size() == at.range) rangeStarts.push_back(merged);
            merged += at.positions.size() - at.finished;
            if (!at.first.held) return;
            const bool continues =
                before.held && order_.Compare(before.View(), at.first.View()) == 0;
            if (continues && before.name != at.first.name) distinct = true;
            if (at.distinct) distinct = true;
            const std::uint32_t base = groups - (continues ? 1 : 0);
            for (std::size_t k = at.finished; k < at.ranks.size(); ++k) at.ranks[k] += base;
            at.finished = at.ranks.size();
            groups = base + at.groups;
            before = at.last;
            at.groups = 0;
            at.distinct = false;
            at.first.held = at.last.held = false;
            if (ranges.threads == 1 && at.finished >= kScatterBatch) scatter(at);
            if (keeper && at.kept.size() >= kOutputBlock) {
              keeper->AddRecords(at.kept, {});
              at.kept.clear();
            }
          },
          [&](unsigned slot, std::size_t range) {
            scatter(slots[slot]);
            slots[slot].range = range;
          });
      internal::RunSlices(static_cast<unsigned>(slots.size()),
                          [&](unsigned slot) { scatter(slots[slot]); });
      if (keeper) {
        keeper->AddRecords(slots[0].kept, {});
        keeper->Finish();
      }
    }
    if (!distinct) {
      // Every group holds one text: the merged order's bytes are the sort's,
      // and names of equal bytes are one group.
      std::vector<std::uint32_t>().swap(ranks);
      if (kept) {
        WriteKept(*kept);
      } else {
        WriteStable(runs);
      }
      return;
    }
    // The ranks count up in the names' order, which -r merged downwards.
    if (plan_.reverse) {
      for (std::uint32_t& rank : ranks) rank = groups - 1 - rank;
    }
    // The quicksort's order; the ranks end up sorted, so that group g holds
    // the run of g's among them: the merged order's k-th name (from the end
    // with -r) is of the group ranks[k].
    const std::vector<std::uint32_t> order = QuickSortOrderOfRanks(ranks, plan_.threads);

    // The runs merged again, in the same ranges. A group is held as its
    // stretches of equal bytes, by the position each starts at (the merge
    // gives a group's names by position), until its last name comes; then
    // its names go out in the quicksort's order.
    NameWriter writer(plan_.output, plan_.lineEnd);
    const std::string_view end = writer.End();
    struct Stretch {
      std::uint64_t position;
      std::size_t begin;
      std::size_t size;
    };
    struct Slot {
      std::uint64_t next = 0;  // the merged order's index of the next record
      std::uint64_t members = 0;
      std::string texts;
      std::vector<Stretch> stretches;
      std::string lines;
    };
    std::vector<Slot> slots(std::max(ranges.threads, 1u));
    auto place = [&](unsigned slot, const Record& record) {
      Slot& at = slots[slot];
      if (at.stretches.empty() ||
          std::string_view(at.texts).substr(at.stretches.back().begin) != record.name) {
        at.stretches.push_back({record.position, at.texts.size(), record.name.size()});
        at.texts.append(record.name);
      }
      ++at.members;
      const std::uint64_t merged = at.next++;
      const std::uint64_t k = plan_.reverse ? n - 1 - merged : merged;
      const bool last = plan_.reverse ? k == 0 || ranks[k - 1] != ranks[k]
                                      : k + 1 == n || ranks[k + 1] != ranks[k];
      if (!last) return;
      if (plan_.unique) {
        // -u keeps the group's first name in the input, which the merge
        // gives first.
        at.lines.append(std::string_view(at.texts).substr(0, at.stretches.front().size));
        at.lines.append(end);
      } else if (at.stretches.size() == 1) {
        for (std::uint64_t m = 0; m < at.members; ++m) {
          at.lines.append(at.texts);
          at.lines.append(end);
        }
      } else {
        // From the group's first place in the order on: its last with -r.
        const std::uint64_t first = plan_.reverse ? k + at.members - 1 : k + 1 - at.members;
        for (std::uint64_t m = 0; m < at.members; ++m) {
          const std::uint32_t position = order[plan_.reverse ? first - m : first + m];
          const auto after = std::upper_bound(
              at.stretches.begin(), at.stretches.end(), position,
              [](std::uint64_t p, const Stretch& stretch) { return p < stretch.position; });
          at.lines.append(std::string_view(at.texts).substr((after - 1)->begin, (after - 1)->size));
          at.lines.append(end);
        }
      }
      at.texts.clear();
      at.stretches.clear();
      at.members = 0;
    };
    auto flush = [&](unsigned slot) {
      Slot& at = slots[slot];
      writer.AddLines(at.lines);
      at.lines.clear();
    };
    if (kept) {
      RunReader reader(kept->file, kept->folder, plan_.compress, kKeptBuffer);
      for (std::uint64_t count = 1; reader.Next(); ++count) {
        place(0, reader.Current());
        if (count % kFinishEvery == 0) flush(0);
      }
      flush(0);
    } else {
      MergeInRanges(runs, ranges, place, flush, [&](unsigned slot, std::size_t range) {
        slots[slot].next = rangeStarts[range];
      });
    }
    writer.Finish();
  }

  const ExternalPlan& plan_;
  ChunkReader& reader_;
  RecordOrder order_;
  unsigned batch_ = 2;
  std::deque<Run> runs_;
  std::unique_ptr<RunWriter> finishing_;  // the last run's writer, being finished
  std::future<void> finished_;
  std::size_t next_ = 0;  // the folder of the next run, in turn
  bool overflow_ = false;
};

}  // namespace

void SortInRuns(const ExternalPlan& plan, ChunkReader& reader, NameChunk& first) {
  ExternalSort sort(plan, reader);
  sort.Sort(first);
}

}  // namespace vesmarin::cli
