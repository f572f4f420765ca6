#include "spilled_chunk.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "interruptible.h"
#include "temp_runs.h"
#include "vesmarin/external/range_plan.h"
#include "vesmarin/external/ranged_merge.h"
#include "vesmarin/external/run_making.h"
#include "vesmarin/internal/stop_check.h"

namespace py = pybind11;

namespace vesmarin::python {
namespace {

using external::Bound;
using external::Record;

// What each name costs beside its bytes, and each byte of a collation's
// keys, as vesmarin-sort's -S counts them.
constexpr std::uint64_t kBytesPerName = 96;
constexpr std::uint64_t kCollationKeyFactor = 3;

// The first line that starts at or after `at`: after LF, and after a CR
// that no LF follows.
std::size_t LineStart(std::string_view text, std::size_t at) {
  if (at == 0 || at >= text.size()) return std::min(at, text.size());
  for (std::size_t k = at - 1; k < text.size(); ++k) {
    if (text[k] == '\n') return k + 1;
    if (text[k] == '\r') return k + 1 < text.size() && text[k + 1] == '\n' ? k + 2 : k + 1;
  }
  return text.size();
}

// The merged names cut into pieces at the splitters: each range's names
// gathered in its slot with the places where a new piece begins, then
// joined in order into the current piece, each piece a bytes object in
// `pieces` once complete (made with the GIL, taken for it). Ends the merge
// with EStopped soon after `stop` is set.
class PieceCutter : public external::MergeSink {
 public:
  PieceCutter(const std::vector<Bound>& splitters, const external::RecordOrder& order,
              unsigned slots, py::list& pieces, const std::atomic<bool>& stop)
      : splitters_(splitters), order_(order), slots_(slots), pieces_(pieces), stop_(&stop) {}

  void Begin(unsigned slot, std::size_t) override { slots_[slot].piece = kUnknown; }

  void Take(unsigned slot, const Record& record) override {
    Slot& at = slots_[slot];
    stop_.At(at.taken++);
    std::size_t piece = at.piece == kUnknown ? 0 : at.piece;
    while (piece < splitters_.size() && !order_.Before(record, splitters_[piece].View())) ++piece;
    if (piece != at.piece) {
      at.starts.push_back({at.bytes.size(), piece});
      at.piece = piece;
    }
    at.bytes.append(record.name);
    at.bytes.push_back('\n');
  }

  void Finish(unsigned slot) override {
    Slot& at = slots_[slot];
    std::size_t begin = 0;
    for (std::size_t k = 0; k <= at.starts.size(); ++k) {
      const std::size_t end = k < at.starts.size() ? at.starts[k].first : at.bytes.size();
      current_.append(at.bytes, begin, end - begin);
      if (k < at.starts.size()) {
        while (made_ < at.starts[k].second) Close();
      }
      begin = end;
    }
    at.bytes.clear();
    at.starts.clear();
  }

  // The last pieces closed.
  void CloseAll() {
    while (made_ <= splitters_.size()) Close();
  }

 private:
  static constexpr std::size_t kUnknown = std::numeric_limits<std::size_t>::max();

  struct Slot {
    std::string bytes;
    std::vector<std::pair<std::size_t, std::size_t>> starts;  // offset, piece
    std::size_t piece = kUnknown;
    std::size_t taken = 0;  // records, for the stop flag
  };

  // The current piece made a bytes object, with the GIL, and the next begun.
  void Close() {
    {
      py::gil_scoped_acquire acquire;
      pieces_.append(py::bytes(current_));
    }
    std::string().swap(current_);
    ++made_;
  }

  const std::vector<Bound>& splitters_;
  const external::RecordOrder& order_;
  std::vector<Slot> slots_;
  std::string current_;
  std::size_t made_ = 0;
  py::list& pieces_;
  internal::StopCheck stop_;
};

// The bytes of the text sorted as one part: those that fit the budget at
// the chunk's cost a byte, whole lines, at least one.
std::size_t PartBytes(std::string_view text, const ChunkSorting& sorting) {
  const std::uint64_t need =
      std::max<std::uint64_t>(InMemoryNeed(text, sorting.keys.collation()), 1);
  const long double share =
      static_cast<long double>(sorting.budget) / static_cast<long double>(need);
  return std::max<std::size_t>(
      1, static_cast<std::size_t>(share * static_cast<long double>(text.size())));
}

// Each part sorted and written as a run; the lines counted for positions
// and errors. Called without the GIL, which the check of numbers takes.
void MakeRuns(std::string_view text, const ChunkSorting& sorting, std::deque<TempRun>& runs,
              const std::atomic<bool>& stop) {
  const std::size_t partBytes = PartBytes(text, sorting);
  const unsigned threads = ThreadsToRun(sorting.threads);
  const ThreadKeys keys(sorting.keys, threads, &stop);
  std::size_t lines = 0;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t end = LineStart(text, begin + partBytes);
    const std::vector<std::string_view> names = LinesOf(text.substr(begin, end - begin));
    {
      const py::gil_scoped_acquire acquire;
      CheckNumbers(names, sorting.choice, sorting.place, lines);
    }
    runs.emplace_back(sorting.folder);
    TempRun& run = runs.back();
    {
      const std::vector<std::uint32_t> order =
          OrderOf(names, sorting.keys, sorting.reverse, sorting.threads, &stop);
      TempRunSink sink(run);
      external::RunWriter writer(sink);
      external::WriteSortedRun(names, order, PositionOf(sorting.place.part, lines), keys, threads,
                               std::clamp<std::uint64_t>(sorting.budget / 64, 1 << 10, 1 << 20),
                               writer);
      writer.Flush();
      run.samples = std::move(writer.Samples());
      run.size = writer.Size();
    }
    lines += names.size();
    begin = end;
  }
}

}  // namespace

std::uint64_t InMemoryNeed(std::string_view text, bool collation) {
  const auto ends = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n') +
                                               std::count(text.begin(), text.end(), '\r'));
  return text.size() * (collation ? kCollationKeyFactor : 0) + (ends + 1) * kBytesPerName;
}

py::list SortChunkInRuns(std::string_view text, const std::vector<Bound>& splitters,
                         const ChunkSorting& sorting) {
  py::list pieces;
  // On a thread of its own that ends early when a signal comes; the runs'
  // files go with it.
  RunInterruptibly([&](const std::atomic<bool>& stop) {
    std::deque<TempRun> runs;
    MakeRuns(text, sorting, runs, stop);
    const external::RecordOrder order(sorting.reverse);
    const unsigned threads = ThreadsToRun(sorting.threads);
    TempRunOpener opener(runs);
    external::RunsToMerge merge;
    std::vector<external::RunSamples> samples;
    for (const TempRun& run : runs) {
      merge.samples.push_back(run.samples);
      samples.push_back({run.samples, run.size});
    }
    merge.order = order;
    merge.opener = &opener;
    const std::uint64_t target =
        std::clamp<std::uint64_t>(sorting.budget / (3 * threads), 16 << 10, 32 << 20);
    merge.rangeBuffer = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(sorting.budget / (4 * threads * runs.size()), 16 << 10, 1 << 20));
    merge.wholeBuffer = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(sorting.budget / (runs.size() + 1), 64 << 10, 4 << 20));
    const external::RangePlan plan = external::PlanMerge(samples, threads, target, false, order);
    PieceCutter cutter(splitters, order, plan.threads, pieces, stop);
    external::MergeInRanges(merge, plan, cutter);
    cutter.CloseAll();
  });
  return pieces;
}

}  // namespace vesmarin::python
