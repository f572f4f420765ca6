/*
 * Checks a sort's result against its input and words the first fault as text, where an empty
 * string means none. Membership is tested on sorted views of both lists, so the caller's lists
 * keep their order; the order itself is tested on the result as it stands.
 */
#include "ordered_permutation.h"

#include <algorithm>
#include <vector>

#include "escaped.h"

namespace vesmarin::testing {
namespace {

// The views point into the strings of `names`, which must outlive them unchanged. They sort by
// byte value, not by the order under test.
std::vector<std::string_view> SortedViews(const std::vector<std::string>& names) {
  std::vector<std::string_view> views(names.begin(), names.end());
  std::sort(views.begin(), views.end());
  return views;
}

// Needs the views sorted as SortedViews leaves them; a name that is absent counts as 0.
std::size_t Occurrences(const std::vector<std::string_view>& sorted, std::string_view name) {
  const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), name);
  return static_cast<std::size_t>(last - first);
}

std::string Times(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " time" : " times");
}

}  // namespace

std::string PermutationFault(const std::vector<std::string>& result,
                             const std::vector<std::string>& input) {
  const std::vector<std::string_view> got = SortedViews(result);
  const std::vector<std::string_view> want = SortedViews(input);
  // Passing both ends lets the lists differ in length. For a result a, b, b and an input a, b, c
  // the copies part at b against c, and the smaller, b, is reported as 2 times against 1. If one
  // list has run out, the other's next name is taken.
  const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  if (g == got.end() && w == want.end()) return "";
  // Where the sorted copies part, the smaller name is in one of them more often.
  const std::string_view name = w == want.end() || (g != got.end() && *g < *w) ? *g : *w;
  return "not a permutation of the input: " + Quoted(name) + " is in the result " +
         Times(Occurrences(got, name)) + ", in the input " + Times(Occurrences(want, name)) + " (" +
         std::to_string(result.size()) + " names in the result, " + std::to_string(input.size()) +
         " in the input)";
}

std::string OrderFault(const std::vector<std::string>& names, const NameOrder& order,
                       std::size_t allPairsUpTo) {
  // A span of 2 lets j reach only i + 1. With allPairsUpTo 3, three names give the pairs 0-1, 0-2
  // and 1-2, while four names are compared as neighbours only.
  const std::size_t span = names.size() <= allPairsUpTo ? names.size() : 2;
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size() && j < i + span; ++j) {
      const int result = order(names[i], names[j]);
      // Zero passes, so tied names may stand either way round.
      if (result > 0) {
        return "not in order: " + Quoted(names[i]) + " at " + std::to_string(i) + " orders after " +
               Quoted(names[j]) + " at " + std::to_string(j) + " (compared " +
               std::to_string(result) + ")";
      }
    }
  }
  return "";
}

std::string OrderedPermutationFault(const std::vector<std::string>& result,
                                    const std::vector<std::string>& input, const NameOrder& order,
                                    std::size_t allPairsUpTo) {
  std::string fault = PermutationFault(result, input);
  // Order is looked at only once the names match, so a lost or doubled name is reported first.
  if (fault.empty()) fault = OrderFault(result, order, allPairsUpTo);
  return fault;
}

}  // namespace vesmarin::testing
