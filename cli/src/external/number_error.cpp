#include "external/number_error.h"

#include <limits>
#include <optional>

#include "cli_errors.h"
#include "external/long_lines.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/sort_key.h"

namespace vesmarin::cli {
namespace {

using external::HeldRecord;
using external::Record;

constexpr std::uint8_t kLess = 0, kEqual = 1, kGreater = 2, kTooLarge = 4;

// Each name's side of the pivot (the name at (count - 1) / 2), by position,
// with kTooLarge where its first number is too large. In the merged order
// the pivot's group parts the names before it from those after it; -r
// merges the other way round.
std::vector<std::uint8_t> SidesOfPivot(const MergeRuns& merge, std::uint64_t count) {
  std::vector<std::uint8_t> sides(count);
  const std::uint64_t pivot = (count - 1) / 2;
  const std::uint8_t before = merge.order.Reversed() ? kGreater : kLess;
  const std::uint8_t after = merge.order.Reversed() ? kLess : kGreater;
  enum { kBefore, kIn, kAfter } state = kBefore;
  HeldRecord group;
  std::vector<std::uint64_t> members;  // the group's positions, while before the pivot
  MergeAll(merge, [&](const Record& record) {
    if (!group.held || merge.order.Compare(group.View(), record) != 0) {
      group.Hold(record);
      members.clear();
      if (state == kIn) state = kAfter;
    }
    if (record.position == pivot) {
      state = kIn;
      // The group's names before the pivot tie with it; whether their
      // numbers are too large stays known.
      for (const std::uint64_t member : members) {
        sides[member] = static_cast<std::uint8_t>(kEqual | (sides[member] & kTooLarge));
      }
    }
    const std::uint8_t side = state == kBefore ? before : state == kIn ? kEqual : after;
    const bool fits = merge.longs != nullptr && external::IsStandIn(record.name)
                          ? merge.longs->NumberFits(record.name)
                          : NaturalNumberFits(record.name);
    sides[record.position] = side | (!fits ? kTooLarge : 0);
    if (state == kBefore) members.push_back(record.position);
  });
  return sides;
}

// The position of the name too large that the first partition pass meets
// first: the pass compares every name it scans, and the pivot, with the
// pivot; the positions it reads are the input's own but for the last two it
// exchanged. `sides.size()` where it meets none.
std::uint64_t FirstMet(const std::vector<std::uint8_t>& sides) {
  const std::uint64_t n = sides.size();
  const std::uint64_t pivot = (n - 1) / 2;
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
  return failed;
}

}  // namespace

void RaiseFirstError(const MergeRuns& merge, std::uint64_t count,
                     const std::vector<FileStart>& starts) {
  if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    throw Exception("More than 2147483647 names");
  }
  const std::uint64_t failed = FirstMet(SidesOfPivot(merge, count));
  if (failed == count) throw Exception("a number too large was not met by the sort");
  // The error the sort raises for that name.
  std::optional<EConvertError> found;
  MergeAll(merge, [&](const Record& record) {
    if (record.position != failed || found) return;
    if (merge.longs != nullptr && external::IsStandIn(record.name)) {
      found = merge.longs->NumberError(record.name);
      return;
    }
    try {
      CompareNames(record.name, record.name);
    } catch (const EConvertError& error) {
      found = error;
    }
  });
  if (!found) throw Exception("a number too large was not met by the sort");
  throw LocatedConvertError(PlaceOfPosition(starts, failed), *found);
}

}  // namespace vesmarin::cli
