// The stop flag of a sort (NameSortSettings::stop), looked at between blocks
// of work: the one rule of how often, for the library's sorts and for the
// Python module's steps around them.
#pragma once

#include <atomic>
#include <cstddef>

#include "vesmarin/exceptions.h"

namespace vesmarin::internal {

// Names a loop over names handles between two looks at the flag.
inline constexpr std::size_t kNamesBetweenStopChecks = 1 << 12;

class StopCheck {
 public:
  explicit StopCheck(const std::atomic<bool>* flag = nullptr) noexcept : flag_(flag) {}

  // Throws EStopped once the flag is set.
  void operator()() const {
    if (flag_ != nullptr && flag_->load(std::memory_order_relaxed)) {
      throw EStopped("The sort was stopped");
    }
  }

  // Whether there is a flag, and whether it is set.
  bool Active() const noexcept { return flag_ != nullptr; }
  bool Set() const noexcept { return flag_ != nullptr && flag_->load(std::memory_order_relaxed); }

  // operator() at every kNamesBetweenStopChecks-th name of a loop.
  void At(std::size_t k) const {
    if (k % kNamesBetweenStopChecks == 0) (*this)();
  }

 private:
  const std::atomic<bool>* flag_;
};

}  // namespace vesmarin::internal
