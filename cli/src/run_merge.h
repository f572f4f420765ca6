// Records from several sorted sources merged into one order: the names'
// order (reversed with -r), and by input position among names that compare
// equal.
#pragma once

#include <functional>
#include <vector>

#include "run_files.h"

namespace vesmarin::cli {

class RecordOrder {
 public:
  // Records compare by their keys, byte by byte: the collation's keys, or the
  // natural order's (vesmarin/sort_key.h).
  explicit RecordOrder(bool reverse) : reverse_(reverse) {}

  // The names' order alone: negative, 0 or positive.
  int Compare(const Record& a, const Record& b) const;

  // Whether `a` goes before `b`: by the names' order, then by position.
  bool Before(const Record& a, const Record& b) const {
    const int order = Compare(a, b);
    return order != 0 ? order < 0 : a.position < b.position;
  }

 private:
  bool reverse_;
};

// Calls sink(record) for every record of `sources` in `order`; each source
// must be in that order already.
void MergeSources(const std::vector<RecordSource*>& sources, const RecordOrder& order,
                  const std::function<void(const Record&)>& sink);

}  // namespace vesmarin::cli
