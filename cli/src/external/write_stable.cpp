#include "external/write_stable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vesmarin::cli {
namespace {

using external::HeldRecord;
using external::Record;

// Each range's lines, written in order; with -u, a group cut by a range's
// bound shows once.
class StableSink : public MergeSink {
 public:
  StableSink(const MergeRuns& merge, const NameTarget& target, unsigned slots)
      : order_(merge.order), unique_(target.unique), writer_(target), slots_(slots) {}

  void Take(unsigned slot, const Record& record) override {
    Slot& at = slots_[slot];
    const std::string_view end = writer_.End();
    if (unique_) {
      if (at.last.held && order_.Compare(at.last.View(), record) == 0) return;
      at.last.Hold(record);
      if (!at.first.held) {
        at.first.Hold(record);
        at.firstLine = record.name.size() + end.size();
      }
    }
    if (external::IsStandIn(record.name)) at.standIns.push_back(at.lines.size());
    at.lines.append(record.name);
    at.lines.append(end);
  }

  void Finish(unsigned slot) override {
    Slot& at = slots_[slot];
    std::string_view lines = at.lines;
    std::size_t cut = 0;
    if (unique_ && at.first.held) {
      // A group cut by the ranges' bound shows once.
      if (before_.held && order_.Compare(before_.View(), at.first.View()) == 0) {
        cut = at.firstLine;
        lines.remove_prefix(cut);
      }
      before_ = at.last;
    }
    std::erase_if(at.standIns, [cut](std::size_t standIn) { return standIn < cut; });
    for (std::size_t& standIn : at.standIns) standIn -= cut;
    writer_.AddLines(lines, at.standIns);
    at.lines.clear();
    at.standIns.clear();
    at.first.held = at.last.held = false;
  }

  void Done() { writer_.Finish(); }

 private:
  // What a range leaves: its lines, and with -u the keys of its first and
  // last records and the length of its first line.
  struct Slot {
    std::string lines;
    std::vector<std::size_t> standIns;  // where stand-ins start in `lines`
    HeldRecord first;
    HeldRecord last;
    std::size_t firstLine = 0;
  };

  const external::RecordOrder& order_;
  bool unique_;
  NameWriter writer_;
  std::vector<Slot> slots_;
  HeldRecord before_;  // the last record of the ranges written
};

}  // namespace

void WriteStable(const MergeRuns& merge, const NameTarget& target) {
  StableSink sink(merge, target, std::max(merge.threads, 1u));
  MergeInRanges(merge, PlanRangedMerge(merge, false), sink);
  sink.Done();
}

}  // namespace vesmarin::cli
