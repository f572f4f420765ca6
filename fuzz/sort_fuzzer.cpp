// Both sorts on the names of any text. The natural sort either raises the
// conversion error of a name whose first number is out of range, leaving a
// permutation of the names, or orders a permutation of the names by the natural
// order; it raises exactly when two or more names include such a name. The
// collation sort always orders a permutation of the names by the list's
// collation, for a locale chosen by the input's first byte. The sorts of
// names as views that vesmarin-sort uses give the same result, also for names
// that hold CR or NUL.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "list_names.h"
#include "ordered_permutation.h"
#include "outcome.h"
#include "split_compare.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/string_list.h"

namespace vesmarin::fuzz {
namespace {

// Locales whose collations differ in interesting ways: the root, contractions
// and expansions (German, Swedish, Spanish traditional), and Japanese.
constexpr std::array<const char*, 6> kLocales{"",      "en_US",           "de_DE",
                                              "sv_SE", "es__TRADITIONAL", "ja_JP"};

// Lists up to this size are checked pair by pair, beyond it neighbour by
// neighbour.
constexpr std::size_t kAllPairsLimit = 64;

using vesmarin::testing::Names;

// Fails with `what` and the fault, when there is one.
void CheckFault(const std::string& fault, const std::string& what) {
  if (!fault.empty()) Fail(what + ": " + fault);
}

void CheckNaturalSort(const std::vector<std::string>& original, std::string_view text) {
  std::vector<std::string> messages;  // of the names out of range
  for (const std::string& name : original) {
    const Outcome split = OutcomeOf([&] { return testing::CompareBySplit(name, name); });
    if (split.failed) messages.push_back(split.message);
  }
  TStringList list;
  list.SetText(text);
  const Outcome sorted = OutcomeOf([&] {
    list.CustomSort(CustomCompare);
    return 0;
  });
  const std::vector<std::string> names = Names(list);
  CheckFault(testing::PermutationFault(names, original), "the natural sort");
  const bool mustFail = original.size() >= 2 && !messages.empty();
  if (sorted.failed != mustFail) {
    Fail("natural sort of " + std::to_string(original.size()) + " names with " +
         std::to_string(messages.size()) + " out of range gave " + sorted.Describe());
  }
  if (sorted.failed) {
    if (std::find(messages.begin(), messages.end(), sorted.message) == messages.end()) {
      Fail("natural sort raised \"" + Escaped(sorted.message) + "\", of no name in the list");
    }
    return;
  }
  CheckFault(testing::OrderFault(names, testing::CompareBySplit, kAllPairsLimit),
             "the natural sort");
}

void CheckCollationSort(const std::vector<std::string>& original, std::string_view text,
                        const char* locale) {
  TStringList list;
  list.SetLocale(locale);
  list.SetText(text);
  list.Sort();
  const Collation& collation = list.DefaultCollation();
  CheckFault(testing::OrderedPermutationFault(
                 Names(list), original,
                 [&collation](std::string_view first, std::string_view second) {
                   const int result = collation.Compare(first, second);
                   if (result < -1 || result > 1) {
                     Fail("collation gave " + std::to_string(result) + " for \"" + Escaped(first) +
                          "\" vs \"" + Escaped(second) + "\"");
                   }
                   return result;
                 },
                 kAllPairsLimit),
             std::string("the collation sort in locale \"") + locale + "\"");
}

// The sorts of names as views against the list's own, on names cut at LF
// only, so that they may hold CR and NUL as well: the same names in the same
// places, or the same conversion error.
void CheckViewSorts(std::string_view text, const char* locale) {
  std::vector<std::string_view> names;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    names.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  const std::unique_ptr<Collation> collation = MakeCollation(locale, false);
  for (const bool natural : {true, false}) {
    TStringList plain;
    plain.SetLocale(locale);
    for (const std::string_view name : names) plain.Add(std::string(name));
    std::vector<std::uint32_t> order;
    const Outcome viewOutcome = OutcomeOf([&] {
      order = natural ? NaturalSortOrder(names, {1, false})
                      : CollationSortOrder(names, *collation, {1, false});
      return 0;
    });
    const Outcome plainOutcome = OutcomeOf([&] {
      natural ? plain.CustomSort(CustomCompare) : plain.Sort();
      return 0;
    });
    const char* which = natural ? "natural" : "collation";
    if (viewOutcome != plainOutcome) {
      Fail(std::string("view ") + which + " sort gave " + viewOutcome.Describe() + ", the list's " +
           plainOutcome.Describe());
    }
    if (viewOutcome.failed) continue;
    if (order.size() != names.size()) Fail(std::string("view ") + which + " sort lost names");
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::string_view got = names.at(order[k]);
      const std::string& want = plain.Get(static_cast<int>(k));
      if (got != want) {
        Fail(std::string("view ") + which + " sort put \"" + Escaped(std::string(got)) + "\" at " +
             std::to_string(k) + " where \"" + Escaped(want) + "\" belongs");
      }
    }
  }
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin::fuzz;
  if (size == 0) return 0;
  const char* locale = kLocales[data[0] % kLocales.size()];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  vesmarin::TStringList source;
  source.SetText(text);
  const std::vector<std::string> original = Names(source);
  CheckNaturalSort(original, text);
  CheckCollationSort(original, text, locale);
  CheckViewSorts(text, locale);
  return 0;
}
