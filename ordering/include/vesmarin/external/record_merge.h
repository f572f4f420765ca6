// Records from several sorted sources merged into one order: the names'
// order (reversed with -r), and by input position among names that compare
// equal; and one source read between two bounds of that order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vesmarin/external/run_format.h"
#include "vesmarin/external/stand_in.h"

namespace vesmarin::external {

class RecordOrder {
 public:
  // Records compare by their keys, byte by byte: the collation's keys, or the
  // natural order's (vesmarin/sort_key.h). A stand-in's whole key comes
  // from `longs` where the part it holds does not decide.
  explicit RecordOrder(bool reverse, const LongKeys* longs = nullptr)
      : reverse_(reverse), longs_(longs) {}

  // The names' order alone: negative, 0 or positive.
  int Compare(const Record& a, const Record& b) const;

  // Whether `a` goes before `b`: by the names' order, then by position.
  bool Before(const Record& a, const Record& b) const {
    const int order = Compare(a, b);
    return order != 0 ? order < 0 : a.position < b.position;
  }

  // Whether the keys' order is turned round (-r).
  bool Reversed() const noexcept { return reverse_; }

 private:
  bool reverse_;
  const LongKeys* longs_;
};

// Calls sink(record) for every record of `sources` in `order`; each source
// must be in that order already.
void MergeSources(const std::vector<RecordSource*>& sources, const RecordOrder& order,
                  const std::function<void(const Record&)>& sink);

// Where a range of the merged order starts or ends: a sampled record's key
// and position.
struct Bound {
  std::string key;
  std::uint64_t position = 0;

  Record View() const { return {key, {}, position}; }
};

// The records of `records` from `from` on (none: from the first), those
// before it passed over, up to `to` (none: to the end).
class BoundedSource : public RecordSource {
 public:
  BoundedSource(RecordSource& records, const Bound* from, const Bound* to, const RecordOrder& order)
      : records_(records), from_(from), to_(to), order_(order) {}

  bool Next() override;

 private:
  RecordSource& records_;
  const Bound* from_;
  const Bound* to_;
  const RecordOrder& order_;
};

}  // namespace vesmarin::external
