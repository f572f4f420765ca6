// The in-place natural order against its definition through SplitName, on any
// three byte strings: the same results and the same errors with the same
// messages, for CompareNames and for CustomCompare over a list; results are
// exactly -1, 0 or 1, reversed when the operands swap, 0 for a name against
// itself, and transitive; the names' sort keys rank as the comparison does.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "error_fault.h"
#include "fuzz_check.h"
#include "outcome.h"
#include "split_compare.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/sort_key.h"
#include "vesmarin/string_list.h"

namespace vesmarin::fuzz {
namespace {

std::string Pair(const std::string& first, const std::string& second) {
  return "\"" + Escaped(first) + "\" vs \"" + Escaped(second) + "\"";
}

// CompareNames(first, second) with every property that holds for one ordered
// pair; returns its outcome.
Outcome CheckPair(const std::string& first, const std::string& second) {
  const Outcome inPlace = OutcomeOf([&] { return CompareNames(first, second); });
  const Outcome bySplit = OutcomeOf([&] { return testing::CompareBySplit(first, second); });
  if (inPlace != bySplit) {
    Fail("CompareNames " + inPlace.Describe() + " but SplitName pieces " + bySplit.Describe() +
         " for " + Pair(first, second));
  }
  if (!inPlace.failed && inPlace.result != -1 && inPlace.result != 0 && inPlace.result != 1) {
    Fail("result " + inPlace.Describe() + " for " + Pair(first, second));
  }
  return inPlace;
}

// CustomCompare over a list holding the names, at every pair of positions,
// the same position twice and one past the end included.
void CheckCustomCompare(const std::array<std::string, 3>& names,
                        const std::array<std::array<Outcome, 3>, 3>& expected) {
  TStringList list;
  for (const std::string& name : names) list.Add(name);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const Outcome outcome = OutcomeOf([&] { return CustomCompare(list, i, j); });
      const Outcome& want = expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      if (outcome != want) {
        Fail("CustomCompare(" + std::to_string(i) + ", " + std::to_string(j) + ") " +
             outcome.Describe() + " but CompareNames " + want.Describe() + " for " +
             Pair(names[static_cast<std::size_t>(i)], names[static_cast<std::size_t>(j)]));
      }
    }
    // The first name is split before the position of the second is looked at.
    std::string prefix, suffix;
    std::int32_t number = 0;
    const Outcome split = OutcomeOf([&] {
      SplitName(names[static_cast<std::size_t>(i)], prefix, number, suffix);
      return 0;
    });
    const auto pastTheEnd = [&list, i] { CustomCompare(list, i, 3); };
    const std::string fault =
        split.failed
            ? testing::ErrorFault<EConvertError>(pastTheEnd, split.message)
            : testing::ErrorFault<EStringListError>(pastTheEnd, "List index out of bounds (3)");
    if (!fault.empty()) {
      Fail("CustomCompare past the end " + fault + ", with SplitName of the first name giving " +
           split.Describe());
    }
  }
}

// The sort keys (format 1) rank every pair as CompareNames with numbers of
// any length does, and are no longer than NaturalSortKeyBound.
void CheckSortKeys(const std::array<std::string, 3>& names) {
  std::array<std::string, 3> keys;
  for (std::size_t i = 0; i < 3; ++i) {
    keys[i] = NaturalSortKey(names[i]);
    Check(keys[i].size() <= NaturalSortKeyBound(names[i].size()),
          "a key longer than its bound for \"" + Escaped(names[i]) + "\"");
  }
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      const int order = keys[i].compare(keys[j]);  // unsigned bytes, the shorter first
      const int byKey = order < 0 ? -1 : order > 0 ? 1 : 0;
      const int byName = CompareNames(names[i], names[j], NumberLimit::kAnyLength);
      Check(byKey == byName, "keys rank " + std::to_string(byKey) + " but CompareNames " +
                                 std::to_string(byName) + " for " + Pair(names[i], names[j]));
    }
  }
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin::fuzz;
  FuzzedDataProvider provider(data, size);
  std::array<std::string, 3> names;
  names[0] = provider.ConsumeRandomLengthString();
  names[1] = provider.ConsumeRandomLengthString();
  names[2] = provider.ConsumeRemainingBytesAsString();

  std::array<std::array<Outcome, 3>, 3> outcomes;
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) outcomes[i][j] = CheckPair(names[i], names[j]);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    const Outcome& self = outcomes[i][i];
    if (!self.failed && self.result != 0) Fail("a name against itself gave " + self.Describe());
    for (std::size_t j = 0; j < 3; ++j) {
      const Outcome& forward = outcomes[i][j];
      const Outcome& backward = outcomes[j][i];
      if (forward.failed != backward.failed ||
          (!forward.failed && forward.result != -backward.result)) {
        Fail("not reversed: " + forward.Describe() + " then " + backward.Describe() + " for " +
             Pair(names[i], names[j]));
      }
    }
  }
  // Transitivity: a <= b and b <= c give a <= c, strictly when either step is.
  for (std::size_t a = 0; a < 3; ++a) {
    for (std::size_t b = 0; b < 3; ++b) {
      for (std::size_t c = 0; c < 3; ++c) {
        const Outcome& ab = outcomes[a][b];
        const Outcome& bc = outcomes[b][c];
        const Outcome& ac = outcomes[a][c];
        if (ab.failed || bc.failed || ab.result > 0 || bc.result > 0) continue;
        const int want = ab.result < 0 || bc.result < 0 ? -1 : 0;
        if (ac.result != want) {
          Fail("not transitive: " + ab.Describe() + ", " + bc.Describe() + ", then " +
               ac.Describe() + " for \"" + Escaped(names[a]) + "\", \"" + Escaped(names[b]) +
               "\", \"" + Escaped(names[c]) + "\"");
        }
      }
    }
  }
  CheckCustomCompare(names, outcomes);
  CheckSortKeys(names);
  return 0;
}
