// Records that stand in for lines too long to hold in memory. Such a line
// lies in a file of its own; its record carries a leading part of its key
// and, as its name, a stand-in: a zero byte and the line's number in 16 hex
// digits. No name holds a zero byte (it ends a name with -z, and is an error
// without), so a stand-in is never taken for a name. A stand-in is never a
// run's sample: samples and the bounds made from them hold whole keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vesmarin/external/run_format.h"

namespace vesmarin::external {

inline constexpr std::size_t kStandInSize = 17;

constexpr bool IsStandIn(std::string_view name) noexcept {
  return name.size() == kStandInSize && name[0] == '\0';
}

// The stand-in of the long line numbered `id`, and the number of a stand-in.
std::string StandInName(std::uint64_t id);
std::uint64_t StandInId(std::string_view name) noexcept;

// The whole keys of records whose key is only a leading part (a stand-in's).
class LongKeys {
 public:
  virtual ~LongKeys() = default;
  // Compares the whole keys of `a` and `b`, at least one a stand-in, byte by
  // byte as RecordOrder does: negative, 0 or positive. Called when the keys
  // the records hold are alike over the shorter one's length. May be called
  // on several threads at once.
  virtual int CompareWhole(const Record& a, const Record& b) const = 0;
};

}  // namespace vesmarin::external
