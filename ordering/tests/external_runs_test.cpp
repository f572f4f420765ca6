// The library's sorted runs without files: the record format's bytes, runs
// written to and read back from memory, the merge of record sources, and the
// range plan as a function of the runs' samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "vesmarin/external/range_plan.h"
#include "vesmarin/external/record_merge.h"
#include "vesmarin/external/run_format.h"
#include "vesmarin/external/run_layout.h"

namespace vesmarin::external {
namespace {

class StringSink : public RunSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  std::string bytes_;
};

// Bytes from an offset on, handed out a few at a time, so that records
// straddle the reader's reads.
class StringSource : public RunSource {
 public:
  explicit StringSource(std::string bytes, std::size_t step = 3)
      : bytes_(std::move(bytes)), step_(step) {}
  std::size_t Read(char* into, std::size_t size) override {
    const std::size_t count = std::min({size, step_, bytes_.size() - at_});
    std::memcpy(into, bytes_.data() + at_, count);
    at_ += count;
    return count;
  }
  [[noreturn]] void CutShort() override { throw std::runtime_error("cut short"); }

 private:
  std::string bytes_;
  std::size_t step_;
  std::size_t at_ = 0;
};

struct Held {
  std::string key;
  std::string name;
  std::uint64_t position;
  bool operator==(const Held&) const = default;
};

std::vector<Held> ReadAll(RecordSource& source) {
  std::vector<Held> records;
  while (source.Next()) {
    const Record& record = source.Current();
    records.push_back({std::string(record.key), std::string(record.name), record.position});
  }
  return records;
}

TEST(RunFormatTest, RecordBytes) {
  // Lengths shared and following for key and name, then the position, each
  // 7 bits a byte, the lowest first; then the bytes not shared.
  std::string bytes;
  AppendRecord(bytes, "ab", "x", 300);
  EXPECT_EQ(bytes, std::string("\x00\x02\x00\x01\xac\x02"
                               "abx",
                               9));
  const Record before{"abc", "file1", 0};
  bytes.clear();
  AppendRecord(bytes, "abd", "file2", 5, &before);
  EXPECT_EQ(bytes, std::string("\x02\x01\x04\x01\x05"
                               "d2",
                               7));
}

// Runs written in one block and read back through a reader whose buffer is
// smaller than the records, from the start and from every sample.
TEST(RunFormatTest, ReadsBackWhatWasWritten) {
  std::vector<Held> records;
  for (std::uint64_t k = 0; k < 300; ++k) {
    records.push_back(
        {"key" + std::to_string(1000 + k), std::string(k % 50, 'n') + std::to_string(k), k * 7});
  }
  records.push_back({"", "", 1ull << 40});
  RunLayout layout(64);
  for (std::size_t k = 0; k < records.size(); ++k) {
    const Held& record = records[k];
    const Held& last = records[k > 0 ? k - 1 : 0];
    layout.Add({record.key, record.name, record.position}, {last.key, last.name, 0});
  }
  StringSink sink;
  RunWriter writer(sink);
  writer.AddRecords(layout.Bytes(), layout.Samples());
  writer.Flush();
  ASSERT_EQ(writer.Size(), sink.bytes_.size());
  ASSERT_GT(writer.Samples().size(), 10u);
  EXPECT_EQ(writer.Samples().front().offset, 0u);
  for (const Sample& sample : writer.Samples()) {
    StringSource source(sink.bytes_.substr(sample.offset));
    RunReader reader(source, 8);
    const std::vector<Held> read = ReadAll(reader);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.front().key, sample.key);
    EXPECT_EQ(read.front().position, sample.position);
    EXPECT_TRUE(std::equal(read.begin(), read.end(),
                           records.end() - static_cast<std::ptrdiff_t>(read.size())));
  }
}

TEST(RunFormatTest, CutShortRunFails) {
  std::string bytes;
  AppendRecord(bytes, "key", "name", 1);
  AppendRecord(bytes, "key2", "name2", 2);
  for (const std::size_t cut : {bytes.size() - 1, bytes.size() - 6, std::size_t{14}}) {
    StringSource source(bytes.substr(0, cut));
    RunReader reader(source, 4);
    EXPECT_TRUE(reader.Next());
    EXPECT_THROW(reader.Next(), std::runtime_error) << cut;
  }
}

// Records from a list, for the merge.
class ListSource : public RecordSource {
 public:
  explicit ListSource(std::vector<Held> records) : records_(std::move(records)) {}
  bool Next() override {
    if (next_ == records_.size()) return false;
    const Held& record = records_[next_++];
    current_ = {record.key, record.name, record.position};
    return true;
  }

 private:
  std::vector<Held> records_;
  std::size_t next_ = 0;
};

TEST(RecordMergeTest, MergesByKeyThenPosition) {
  struct Case {
    bool reverse;
    std::vector<std::vector<Held>> sources;
    std::vector<std::uint64_t> positions;  // merged
  };
  const std::vector<Case> cases = {
      {false, {}, {}},
      {false, {{{"a", "", 0}, {"c", "", 1}}, {}, {{"b", "", 2}}}, {0, 2, 1}},
      // Equal keys by position, whichever source holds them; a key that
      // starts another goes first.
      {false, {{{"a", "", 4}, {"ab", "", 0}}, {{"a", "", 1}, {"a", "", 3}}}, {1, 3, 4, 0}},
      {true, {{{"b", "", 5}, {"a", "", 1}}, {{"b", "", 2}, {"", "", 0}}}, {2, 5, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<ListSource> lists;
    for (const std::vector<Held>& source : c.sources) lists.emplace_back(source);
    std::vector<RecordSource*> sources;
    for (ListSource& list : lists) sources.push_back(&list);
    std::vector<std::uint64_t> merged;
    MergeSources(sources, RecordOrder(c.reverse),
                 [&](const Record& record) { merged.push_back(record.position); });
    EXPECT_EQ(merged, c.positions);
  }
}

TEST(RecordMergeTest, BoundedSourceKeepsItsRange) {
  const std::vector<Held> run = {{"a", "", 0}, {"b", "", 1}, {"b", "", 4}, {"c", "", 2}};
  const Bound b1{"b", 1}, b4{"b", 4}, c{"c", 0};
  const RecordOrder order(false);
  struct Case {
    const Bound* from;
    const Bound* to;
    std::vector<std::uint64_t> positions;
  };
  for (const Case& at : std::vector<Case>{{nullptr, nullptr, {0, 1, 4, 2}},
                                          {&b1, &b4, {1}},
                                          {&b4, nullptr, {4, 2}},
                                          {nullptr, &c, {0, 1, 4}},
                                          {&c, &c, {}}}) {
    ListSource list(run);
    BoundedSource bounded(list, at.from, at.to, order);
    std::vector<std::uint64_t> positions;
    for (const Held& record : ReadAll(bounded)) positions.push_back(record.position);
    EXPECT_EQ(positions, at.positions);
  }
}

// A run of the plan's tests: its sampled keys (position 0 unless given as
// "key@position"), a sample every 100 bytes, and its size.
struct PlanRun {
  std::vector<std::string> keys;
  std::uint64_t size;
};

std::vector<std::vector<Sample>> SamplesOf(const std::vector<PlanRun>& runs) {
  std::vector<std::vector<Sample>> all;
  for (const PlanRun& run : runs) {
    std::vector<Sample>& samples = all.emplace_back();
    for (const std::string& key : run.keys) {
      const std::size_t at = key.find('@');
      samples.push_back({key.substr(0, at),
                         at == std::string::npos ? 0 : std::stoull(key.substr(at + 1)),
                         100 * samples.size()});
    }
  }
  return all;
}

std::vector<std::string> Names(const std::vector<Bound>& bounds) {
  std::vector<std::string> names;
  for (const Bound& bound : bounds) {
    names.push_back(bound.key + (bound.position != 0 ? "@" + std::to_string(bound.position) : ""));
  }
  return names;
}

TEST(RangePlanTest, BoundsFromSamples) {
  struct Case {
    std::vector<PlanRun> runs;
    std::uint64_t target;
    bool reverse;
    std::vector<std::string> bounds;
  };
  const std::vector<Case> cases = {
      // A bound each time the bytes before reach the next target.
      {{{{"a", "b", "c", "d"}, 400}}, 100, false, {"b", "c", "d"}},
      {{{{"a", "b", "c", "d"}, 400}}, 200, false, {"c"}},
      // None where less than half a target would follow it.
      {{{{"a", "b", "c", "d"}, 340}}, 150, false, {"c"}},
      {{{{"a", "b", "c", "d"}, 320}}, 300, false, {}},
      // The runs' samples in the merged order, each weighing its bytes to
      // the next sample or to the run's end.
      {{{{"a", "c"}, 200}, {{"b", "d"}, 150}}, 100, false, {"b", "c", "d"}},
      {{{{"a", "c"}, 1000}, {{"b", "d"}, 200}}, 150, false, {"c", "d"}},
      // Equal keys by position; -r the other way round.
      {{{{"k@5", "k@9"}, 200}, {{"k@7"}, 100}}, 100, false, {"k@7", "k@9"}},
      {{{{"d", "b"}, 200}, {{"c", "a"}, 200}}, 100, true, {"c", "b", "a"}},
      {{{{}, 0}, {{"x"}, 50}}, 10, false, {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::vector<Sample>> samples = SamplesOf(c.runs);
    std::vector<RunSamples> runs;
    for (std::size_t k = 0; k < samples.size(); ++k) runs.push_back({samples[k], c.runs[k].size});
    EXPECT_EQ(Names(PlanRanges(runs, c.target, RecordOrder(c.reverse))), c.bounds)
        << "target " << c.target;
  }
}

TEST(RangePlanTest, PlanMergeKeepsGroupsWholeOnRequest) {
  const std::vector<std::vector<Sample>> samples = SamplesOf({{{"a@3", "b@8", "c@2", "d@6"}, 400}});
  const std::vector<RunSamples> runs = {{samples[0], 400}};
  const RecordOrder order(false);
  EXPECT_TRUE(PlanMerge(runs, 1, 100, false, order).bounds.empty());
  const RangePlan cut = PlanMerge(runs, 4, 100, false, order);
  EXPECT_EQ(cut.threads, 4u);
  EXPECT_EQ(Names(cut.bounds), (std::vector<std::string>{"b@8", "c@2", "d@6"}));
  EXPECT_EQ(Names(PlanMerge(runs, 4, 100, true, order).bounds),
            (std::vector<std::string>{"b", "c", "d"}));
}

TEST(RangePlanTest, StartOfIsTheLastSampleBeforeTheBound) {
  const std::vector<std::vector<Sample>> samples = SamplesOf({{{"b@1", "d@1", "d@5", "f@0"}, 400}});
  const RecordOrder order(false);
  const std::vector<std::pair<Bound, std::uint64_t>> cases = {
      {{"a", 0}, 0},   {{"b", 1}, 0},   {{"c", 0}, 0},   {{"d", 0}, 0},   {{"d", 1}, 100},
      {{"d", 4}, 100}, {{"d", 5}, 200}, {{"e", 0}, 200}, {{"z", 0}, 300},
  };
  for (const auto& [bound, offset] : cases) {
    EXPECT_EQ(StartOf(samples[0], bound, order), offset) << bound.key << "@" << bound.position;
  }
}

TEST(RunLayoutTest, SamplesEverySoOftenAndAfterABreak) {
  RunLayout layout(20);
  const Record before{"key", "name", 0};
  for (std::uint64_t k = 0; k < 8; ++k) layout.Add({"key", "name", k}, before);
  // A sampled record shares nothing (12 bytes), the others share all (a
  // 5-byte head); a record is sampled once 20 bytes have passed since the
  // last sample.
  std::vector<std::uint64_t> positions, offsets;
  for (const Sample& sample : layout.Samples()) {
    positions.push_back(sample.position);
    offsets.push_back(sample.offset);
  }
  EXPECT_EQ(positions, (std::vector<std::uint64_t>{0, 3, 6}));
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 22, 44}));
  StringSink sink;
  RunWriter writer(sink);
  layout.MoveTo(writer);
  // After a break the next record is sampled, its offset counted on.
  layout.Break();
  layout.Add({"key", "name", 8}, before);
  ASSERT_EQ(layout.Samples().size(), 1u);
  EXPECT_EQ(layout.Samples()[0].offset, 0u);
  layout.MoveTo(writer);
  writer.Flush();
  EXPECT_EQ(writer.Samples().back().offset, 61u);
  StringSource source(sink.bytes_);
  RunReader reader(source, 16);
  const std::vector<Held> read = ReadAll(reader);
  ASSERT_EQ(read.size(), 9u);
  EXPECT_EQ(read.back(), (Held{"key", "name", 8}));
}

}  // namespace
}  // namespace vesmarin::external
