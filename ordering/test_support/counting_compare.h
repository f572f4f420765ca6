// A list comparison that counts its calls, for tests that check how many
// comparisons a sort makes and benchmarks that report it:
//   CountingCompare counted(CustomCompare);
//   list.CustomSort(counted.Function());
//   counted.Count();  // the comparisons the sort made
// TStringList::CustomSort takes a plain function, so Function() reaches the
// live counter through one pointer for the whole program: one counter may live
// at a time, and it counts comparisons made on one thread at a time.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "vesmarin/string_list.h"

namespace vesmarin::testing {

class CountingCompare {
 public:
  // Throws std::logic_error while another counter lives.
  explicit CountingCompare(TStringListSortCompare compare) : compare_(compare) {
    if (live_ != nullptr) throw std::logic_error("a CountingCompare is already counting");
    live_ = this;
  }
  ~CountingCompare() { live_ = nullptr; }
  CountingCompare(const CountingCompare&) = delete;
  CountingCompare& operator=(const CountingCompare&) = delete;

  // The comparison to hand to a sort: the counted one, called and counted.
  TStringListSortCompare Function() const noexcept { return &Call; }

  // The calls of Function() since the counter was made or last reset.
  std::int64_t Count() const noexcept { return count_; }
  void Reset() noexcept { count_ = 0; }

 private:
  static int Call(const TStringList& list, int index1, int index2) {
    if (live_ == nullptr) throw std::logic_error("a counted comparison outlived its counter");
    ++live_->count_;
    return live_->compare_(list, index1, index2);
  }

  static inline CountingCompare* live_ = nullptr;
  TStringListSortCompare compare_;
  std::int64_t count_ = 0;
};

}  // namespace vesmarin::testing
