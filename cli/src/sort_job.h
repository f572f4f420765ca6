// What the options ask of a sort, worked out once before any input is read:
// the memory and threads it may take, how names are separated and lines
// end, the order and the comparisons that --check, -r and -u make in it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "group_order.h"
#include "memory_budget.h"
#include "name_input.h"
#include "name_output.h"
#include "options.h"
#include "order_check.h"
#include "vesmarin/collation.h"
#include "vesmarin/keyed_sort.h"
#include "vesmarin/name_compare.h"

namespace vesmarin::cli {

struct SortJob {
  // Throws UsageError for a locale without a collation or keys that cannot
  // be sorted by, Exception where the collation cannot be opened.
  explicit SortJob(const Options& options);
  // The comparisons hold references to the job's own members.
  SortJob(const SortJob&) = delete;
  SortJob& operator=(const SortJob&) = delete;

  SortCost cost;             // of sorting in memory in the order asked
  std::uint64_t budget = 0;  // -S, or the default
  unsigned threads = 1;      // --parallel within the cores, and the address space
  Separator separator = Separator::kLineEnd;
  LineEnd lineEnd = LineEnd::kLf;
  std::unique_ptr<Collation> collation;  // opened for the collation order only
  std::string collationLocale;           // the collation's locale, for the collation order
  NumberFormat numberFormat;             // of -n and -h keys: the user's LC_NUMERIC
  NumberLimit numbers = NumberLimit::kInt32;
  std::optional<KeyedOrder> keyed;  // with -k
  bool stable = false;              // -s, or -m: equal names in input order
  // With keys, whole lines are compared where the keys are equal, unless -s
  // or -u.
  bool lastResort = false;
  NameCompare compare;       // names, or lines by their keys
  NameCompare checkCompare;  // --check's: with keys, the last resort too
  FirstRaises firstRaises;
};

}  // namespace vesmarin::cli
