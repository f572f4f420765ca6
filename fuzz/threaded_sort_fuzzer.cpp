// The sorts of names as views on 2 to 4 threads, on the input's names
// multiplied to 16,384 to 32,704 (expanded_names.h), where the threaded sorts
// start. The first input byte chooses the threads, the order, the numbers'
// limit, the locale and how many names; the second, how many; the rest are
// the base names, one a line. Unstable: the names the string list's own sort
// (its quicksort, one thread) puts at each place, or the same conversion
// error. Stable: the positions a stable sort on the same comparison gives.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "expanded_names.h"
#include "fuzz_check.h"
#include "outcome.h"
#include "quicksort.h"
#include "vesmarin/collation.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/string_list.h"

namespace vesmarin::fuzz {
namespace {

constexpr std::array<const char*, 4> kLocales{"", "de_DE", "sv_SE", "ja_JP"};

struct Settings {
  unsigned threads;
  bool collation;
  NumberLimit numbers;
  const char* locale;
  std::size_t count;
};

Settings SettingsOf(std::uint8_t first, std::uint8_t second) {
  return {2u + first % 3u, (first & 4) != 0,
          (first & 8) != 0 ? NumberLimit::kAnyLength : NumberLimit::kInt32,
          kLocales[(first >> 4) % kLocales.size()], 16384 + static_cast<std::size_t>(second) * 64};
}

std::string Describe(const Settings& settings) {
  return std::string(settings.collation ? "collation" : "natural") + " sort of " +
         std::to_string(settings.count) + " names on " + std::to_string(settings.threads) +
         " threads" + (settings.collation ? std::string(" in \"") + settings.locale + "\"" : "");
}

// The string list's sort of the names: its quicksort on the list's own
// comparison, or, for numbers of any length, the same quicksort's steps with
// CompareNames.
std::vector<std::string> ListSort(const std::vector<std::string>& names, const Settings& settings) {
  if (settings.numbers == NumberLimit::kAnyLength && !settings.collation) {
    std::vector<std::string> sorted = names;
    detail::QuickSort(
        0, static_cast<int>(sorted.size()) - 1,
        [&](int i, int pivot) {
          return CompareNames(sorted[static_cast<std::size_t>(i)],
                              sorted[static_cast<std::size_t>(pivot)], NumberLimit::kAnyLength);
        },
        [&](int i, int j) {
          std::swap(sorted[static_cast<std::size_t>(i)], sorted[static_cast<std::size_t>(j)]);
        });
    return sorted;
  }
  TStringList list;
  list.SetLocale(settings.locale);
  list.BeginUpdate();
  for (const std::string& name : names) list.Add(name);
  list.EndUpdate();
  settings.collation ? list.Sort() : list.CustomSort(CustomCompare);
  std::vector<std::string> sorted;
  for (int k = 0; k < list.Count(); ++k) sorted.push_back(list.Get(k));
  return sorted;
}

void CheckThreadedSort(const std::vector<std::string>& names, const Settings& settings) {
  const std::vector<std::string_view> views(names.begin(), names.end());
  const std::unique_ptr<Collation> collation =
      settings.collation ? MakeCollation(settings.locale, false) : nullptr;
  const auto sortOrder = [&](bool stable) {
    const NameSortSettings sortSettings{settings.threads, stable, settings.numbers};
    return collation ? CollationSortOrder(views, *collation, sortSettings)
                     : NaturalSortOrder(views, sortSettings);
  };
  std::vector<std::uint32_t> order;
  const Outcome threaded = OutcomeOf([&] {
    order = sortOrder(false);
    return 0;
  });
  std::vector<std::string> listSorted;
  const Outcome single = OutcomeOf([&] {
    listSorted = ListSort(names, settings);
    return 0;
  });
  if (threaded != single) {
    Fail("the " + Describe(settings) + " gave " + threaded.Describe() + ", the list's sort " +
         single.Describe());
  }
  if (threaded.failed) return;
  Check(order.size() == names.size(), "the " + Describe(settings) + " lost names");
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (names.at(order[k]) != listSorted[k]) {
      Fail("the " + Describe(settings) + " put \"" + Escaped(names[order[k]]) + "\" at " +
           std::to_string(k) + " where the list's sort has \"" + Escaped(listSorted[k]) + "\"");
    }
  }
  // Stable: the comparison never fails here, as the unstable sort did not.
  std::vector<std::uint32_t> expected(names.size());
  std::iota(expected.begin(), expected.end(), 0u);
  std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    return (collation ? collation->Compare(views[a], views[b])
                      : CompareNames(views[a], views[b], settings.numbers)) < 0;
  });
  const std::vector<std::uint32_t> stable = sortOrder(true);
  if (stable != expected) {
    const auto at = std::mismatch(stable.begin(), stable.end(), expected.begin(), expected.end());
    const std::size_t k = static_cast<std::size_t>(at.first - stable.begin());
    Fail("the stable " + Describe(settings) + " differs from a stable sort at " +
         std::to_string(k) +
         (at.first != stable.end() && at.second != expected.end()
              ? ": \"" + Escaped(names[*at.first]) + "\" where \"" + Escaped(names[*at.second]) +
                    "\" belongs"
              : std::string(": a different length")));
  }
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin::fuzz;
  if (size < 3) return 0;
  const Settings settings = SettingsOf(data[0], data[1]);
  const std::vector<std::string_view> bases =
      LinesOf(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  if (bases.empty()) return 0;
  CheckThreadedSort(ExpandedNames(bases, settings.count), settings);
  return 0;
}
