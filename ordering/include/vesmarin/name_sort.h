// Both orders of a whole list of names at once, on several threads, for
// callers that hold the names as views (the command-line tool): the result is
// the order the string list's own sort gives the same names, ties included,
// at a cost that does not depend on the input's shape.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"

namespace vesmarin {

class Collation;
namespace internal {
class WorkerPool;
}

struct NameSortSettings {
  // At most this many threads; 0 for one per core the process may use
  // (AvailableCores, vesmarin/cores.h). Short lists use one.
  unsigned threads = 0;
  // Names that compare equal keep their input order, instead of the order
  // the list's quicksort leaves them in.
  bool stable = false;
  // The natural order's first numbers: up to 2147483647, a larger one being an
  // error, or of any length. The collation order has no numbers.
  NumberLimit numbers = NumberLimit::kInt32;
  // Where set, the sort looks at it between blocks of work (key making, the
  // sorts' passes, the threaded phases) and, once it is true, frees what it
  // holds and throws EStopped; meant to be set from another thread.
  const std::atomic<bool>* stop = nullptr;
  // Where set, the threads run on this pool of workers (vesmarin/internal/
  // worker_pool.h), which the caller keeps from one sort to the next, so
  // that a run of several phases starts its threads once; else the sort
  // starts threads of its own for the call, when the list is long enough.
  internal::WorkerPool* pool = nullptr;
};

// The conversion error of the name at Position() among the names sorted.
class ENameConvertError : public EConvertError {
 public:
  ENameConvertError(const EConvertError& error, std::size_t position)
      : EConvertError(error), position_(position) {}
  std::size_t Position() const noexcept { return position_; }

 private:
  std::size_t position_;
};

// The order in which list.CustomSort(CustomCompare) puts a list of `names`:
// element k is the position in `names` of the name that ends up at k. Throws
// ENameConvertError for the name whose error that sort raises, and Exception
// for more than 2147483647 names. With `numbers` of any length, the order of
// the list's quicksort steps with CompareNames(a, b, NumberLimit::kAnyLength),
// which never fails.
std::vector<std::uint32_t> NaturalSortOrder(std::span<const std::string_view> names,
                                            const NameSortSettings& settings = {});

// The order of list.Sort() under `collation`, letter case as `collation`
// ranks it. Throws EStringListError where that sort does: when comparisons
// that fail (-2) let its scan run off the list.
std::vector<std::uint32_t> CollationSortOrder(std::span<const std::string_view> names,
                                              const Collation& collation,
                                              const NameSortSettings& settings = {});

// Each name's rank in the natural order, by its position in `names`: 0 for the
// names that order first, one more for each next group of names that compare
// equal, so that two names compare as their ranks do. With numbers limited to
// 2147483647 and two names or more, throws ENameConvertError for the first
// name in `names` whose number is larger. `settings.stable` plays no part.
// With `sorted`, it receives the names in order of rank.
struct RankOrder {
  std::vector<std::uint32_t> positions;  // names of one rank in no order that matters
  std::vector<std::uint8_t> starts;      // 1 where a rank starts in `positions`
};
std::vector<std::uint32_t> NaturalRanks(std::span<const std::string_view> names,
                                        const NameSortSettings& settings = {},
                                        RankOrder* sorted = nullptr);

// Each name's rank under `collation`, as NaturalRanks gives it in the natural
// order. Where the collation cannot make a name's sort key, its comparisons
// rank the names, a failed one ranking the first name below the second.
std::vector<std::uint32_t> CollationRanks(std::span<const std::string_view> names,
                                          const Collation& collation,
                                          const NameSortSettings& settings = {},
                                          RankOrder* sorted = nullptr);

// The order the list's quicksort leaves a list in, from each name's rank
// alone: ranks[k] is the rank of the name at input position k, names of equal
// rank comparing equal and a lower rank ordering first. Element k of the
// result is the input position of the name that ends up at k. The ranks are
// reordered in place (they end up sorted). Runs on up to `threads` threads
// (0: one per available core), `pool`'s where given (as NameSortSettings::pool).
// Throws Exception for more than 2147483647 names.
std::vector<std::uint32_t> QuickSortOrderOfRanks(std::span<std::uint32_t> ranks,
                                                 unsigned threads = 0,
                                                 internal::WorkerPool* pool = nullptr);

}  // namespace vesmarin
