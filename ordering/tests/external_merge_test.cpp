// The library's run making and ranged merge without files: a sorted chunk
// written as a run on several threads and read back, and runs merged in
// ranges on several threads against one merge of every record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "vesmarin/external/range_plan.h"
#include "vesmarin/external/ranged_merge.h"
#include "vesmarin/external/record_merge.h"
#include "vesmarin/external/run_format.h"
#include "vesmarin/external/run_layout.h"
#include "vesmarin/external/run_making.h"

namespace vesmarin::external {
namespace {

class StringSink : public RunSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  std::string bytes_;
};

class StringSource : public RunSource {
 public:
  explicit StringSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* into, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size() - at_);
    std::memcpy(into, bytes_.data() + at_, count);
    at_ += count;
    return count;
  }
  [[noreturn]] void CutShort() override { throw std::runtime_error("cut short"); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

struct Held {
  std::string key;
  std::string name;
  std::uint64_t position;
  bool operator==(const Held&) const = default;
};

Held HeldOf(const Record& record) {
  return {std::string(record.key), std::string(record.name), record.position};
}

std::vector<Held> ReadAll(RecordSource& source) {
  std::vector<Held> records;
  while (source.Next()) records.push_back(HeldOf(source.Current()));
  return records;
}

// Names with many equal ones and shared starts: "file7", "FILE7", "f12x"...
std::vector<std::string> Names(std::size_t count) {
  std::vector<std::string> names;
  const char* stems[] = {"file", "FILE", "f", "img_", ""};
  for (std::size_t k = 0; k < count; ++k) {
    names.push_back(stems[k % 5] + std::to_string(k * 7919 % 1000) + (k % 3 == 0 ? "x" : ""));
  }
  return names;
}

class NaturalKeys : public RecordKeys {
 public:
  void Of(unsigned, std::uint32_t, std::string_view name, std::string& key) const override {
    NaturalRecordKey(name, key);
  }
};

// Records of `names` in `order` (keys, then positions), each name's position
// firstPosition + its index.
std::vector<Held> Sorted(const std::vector<std::string>& names, std::uint64_t firstPosition,
                         const RecordOrder& order) {
  std::vector<Held> records;
  for (std::size_t k = 0; k < names.size(); ++k) {
    std::string key;
    NaturalRecordKey(names[k], key);
    records.push_back({key, names[k], firstPosition + k});
  }
  std::sort(records.begin(), records.end(), [&order](const Held& a, const Held& b) {
    return order.Before({a.key, a.name, a.position}, {b.key, b.name, b.position});
  });
  return records;
}

// A sorted chunk written as a run on 1 and 3 threads, over several rounds of
// slices: the run holds every record in order, and each sample is a place a
// reader may start at.
TEST(RunMakingTest, SortedRunReadsBackInOrder) {
  const std::vector<std::string> text = Names(60000);
  const std::vector<std::string_view> names(text.begin(), text.end());
  const std::vector<Held> expected = Sorted(text, 1000, RecordOrder(false));
  std::vector<std::uint32_t> order;
  for (const Held& record : expected)
    order.push_back(static_cast<std::uint32_t>(record.position - 1000));
  for (const unsigned threads : {1u, 3u}) {
    StringSink sink;
    RunWriter writer(sink);
    WriteSortedRun(names, order, 1000, NaturalKeys(), threads, 4096, writer);
    writer.Flush();
    ASSERT_EQ(writer.Size(), sink.bytes_.size());
    StringSource source(sink.bytes_);
    RunReader reader(source, 1 << 10);
    EXPECT_EQ(ReadAll(reader), expected) << threads;
    ASSERT_GT(writer.Samples().size(), 20u);
    EXPECT_EQ(writer.Samples().front().offset, 0u);
    for (std::size_t k = 0; k < writer.Samples().size(); k += 7) {
      const Sample& sample = writer.Samples()[k];
      StringSource from(std::string_view(sink.bytes_).substr(sample.offset));
      RunReader at(from, 64);
      ASSERT_TRUE(at.Next());
      EXPECT_EQ(at.Current().key, sample.key);
      EXPECT_EQ(at.Current().position, sample.position);
    }
  }
}

// Runs kept in memory, opened from an offset.
class StringRuns : public RunOpener {
 public:
  std::unique_ptr<RecordSource> Open(std::size_t run, std::uint64_t offset,
                                     std::size_t buffer) override {
    return ReadRun(std::make_unique<StringSource>(std::string_view(bytes[run]).substr(offset)),
                   buffer);
  }
  std::vector<std::string> bytes;
  std::vector<std::vector<Sample>> samples;
};

// Each slot's records, joined in the order Finish hands them on.
class CollectingSink : public MergeSink {
 public:
  explicit CollectingSink(unsigned slots) : slots_(slots) {}
  void Begin(unsigned, std::size_t range) override {
    std::lock_guard lock(mutex_);
    ranges.push_back(range);
  }
  void Take(unsigned slot, const Record& record) override {
    slots_[slot].push_back(HeldOf(record));
  }
  void Finish(unsigned slot) override {
    merged.insert(merged.end(), slots_[slot].begin(), slots_[slot].end());
    slots_[slot].clear();
  }
  std::vector<Held> merged;
  std::vector<std::size_t> ranges;

 private:
  std::vector<std::vector<Held>> slots_;
  std::mutex mutex_;
};

// Three runs of overlapping names merged in ranges on 1 and 3 threads, in
// both orders: every record once, by key and then position, whatever the
// ranges.
TEST(RangedMergeTest, RangesJoinIntoTheWholeMerge) {
  for (const bool reverse : {false, true}) {
    const RecordOrder order(reverse);
    StringRuns runs;
    std::vector<Held> all;
    for (std::uint64_t run = 0; run < 3; ++run) {
      const std::vector<Held> records = Sorted(Names(4000 + 500 * run), run << 32, order);
      all.insert(all.end(), records.begin(), records.end());
      RunLayout layout(256);
      for (std::size_t k = 0; k < records.size(); ++k) {
        const Held& before = records[k > 0 ? k - 1 : 0];
        layout.Add({records[k].key, records[k].name, records[k].position},
                   {before.key, before.name, 0});
      }
      runs.bytes.push_back(layout.Bytes());
      runs.samples.push_back(layout.Samples());
    }
    std::stable_sort(all.begin(), all.end(), [&order](const Held& a, const Held& b) {
      return order.Before({a.key, a.name, a.position}, {b.key, b.name, b.position});
    });
    for (const unsigned threads : {1u, 3u}) {
      RunsToMerge merge;
      std::vector<RunSamples> samples;
      for (std::size_t run = 0; run < 3; ++run) {
        merge.samples.push_back(runs.samples[run]);
        samples.push_back({runs.samples[run], runs.bytes[run].size()});
      }
      merge.order = order;
      merge.opener = &runs;
      merge.rangeBuffer = 100;
      const RangePlan plan = PlanMerge(samples, threads, 4096, false, order);
      ASSERT_EQ(plan.threads, threads);
      CollectingSink sink(threads);
      MergeInRanges(merge, plan, sink);
      EXPECT_EQ(sink.merged, all) << reverse << threads;
      std::sort(sink.ranges.begin(), sink.ranges.end());
      EXPECT_EQ(sink.ranges.size(), plan.bounds.size() + 1);
      EXPECT_EQ(sink.ranges.back(), plan.bounds.size());
      if (threads > 1) {
        EXPECT_GT(plan.bounds.size(), threads);
      }
    }
  }
}

}  // namespace
}  // namespace vesmarin::external
