#include "sort_job.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "cli_errors.h"
#include "collation_module/module_collation.h"
#include "key_definition.h"
#include "keyed_runs.h"
#include "memory_plan.h"
#include "number_format.h"
#include "vesmarin/cores.h"
#include "vesmarin/sort_key.h"

namespace vesmarin::cli {
namespace {

// The collation of the order, opened only for the order that needs it (the
// module is opened only then, or for a locale to check); names are read in
// the code set of the user's character type.
std::unique_ptr<Collation> CollationOf(const Options& options) {
  if (options.locale && !ModuleHasCollation(*options.locale)) {
    throw UsageError(NoCollationMessage(*options.locale));
  }
  if (options.order != Order::kCollation) return nullptr;
  return ModuleMakeCollation(options.locale ? *options.locale : ModuleUserCollationLocale(), false,
                             ModuleUserCodeSet());
}

}  // namespace

SortJob::SortJob(const Options& options) {
  // Lines sorted by keys cost more memory than names: their keys' codes.
  // Without -S, the budget is no larger than either order needs.
  auto costOf = [&options](bool collated) {
    return options.keys.empty() ? NameSortCost(collated)
                                : KeyedSortCost(options.keys.size(), collated);
  };
  cost = costOf(options.order == Order::kCollation);
  const unsigned available = AvailableCores();
  const MemoryPlan plan = PlanMemory(options.bufferSize, options.files, costOf(true),
                                     std::min(available, options.parallel.value_or(available)),
                                     options.order == Order::kCollation);
  budget = plan.budget;
  threads = plan.threads;
  separator = options.zeroTerminated ? Separator::kNul : Separator::kLineEnd;
  lineEnd = options.zeroTerminated ? LineEnd::kNul : options.crlf ? LineEnd::kCrLf : LineEnd::kLf;
  collation = CollationOf(options);
  if (collation) collationLocale = options.locale ? *options.locale : ModuleUserCollationLocale();
  numberFormat = UserNumberFormat();
  numbers = options.anyLength ? NumberLimit::kAnyLength : NumberLimit::kInt32;
  // -m takes inputs that are in order already: equal names in file order,
  // then line order, which is the stable sort of them all.
  stable = options.stable || options.merge;
  lastResort = !options.stable && !options.unique;
  if (collation) {
    compare = [this](std::string_view a, std::string_view b) { return collation->Compare(a, b); };
  } else {
    compare = [limit = numbers](std::string_view a, std::string_view b) {
      return CompareNames(a, b, limit);
    };
  }
  checkCompare = compare;
  firstRaises = [](std::string_view first, std::string_view) { return !NaturalNumberFits(first); };
  if (options.keys.empty()) return;
  // With keys, `compare` tells lines of equal keys apart; --check and the
  // sort also compare whole lines where the keys are equal, unless -s or -u.
  keyed.emplace(KeysToSortBy(options.keys, options.reverse), FieldSplit{options.separator},
                collation.get(), numbers, numberFormat);
  compare = [this](std::string_view a, std::string_view b) { return keyed->CompareKeys(a, b); };
  checkCompare = compare;
  if (lastResort) {
    checkCompare = [this](std::string_view a, std::string_view b) {
      return keyed->CompareLines(a, b);
    };
  }
  firstRaises = [this](std::string_view a, std::string_view b) { return keyed->FirstRaises(a, b); };
}

}  // namespace vesmarin::cli
