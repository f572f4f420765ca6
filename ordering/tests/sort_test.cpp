// Both sorts: where names that tie end up, the errors and when they arise, and
// that a sort returns its input reordered by the comparison.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expect_error.h"
#include "expect_ordered_permutation.h"
#include "list_names.h"
#include "name_generator.h"
#include "quicksort.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

namespace vesmarin {
namespace {

using vesmarin::testing::Fill;
using vesmarin::testing::Names;

// One input with the result expected from each sort: natural for CustomSort(CustomCompare),
// collation for Sort().
struct TieCase {
  std::vector<std::string> input;
  std::vector<std::string> natural;
  std::vector<std::string> collation;
};

class TieOrderTest : public ::testing::TestWithParam<TieCase> {};

TEST_P(TieOrderTest, EqualNamesEndUpWhereTheStepsPutThem) {
  TStringList list;
  list.SetLocale("en_US");
  Fill(list, GetParam().input);
  list.CustomSort(CustomCompare);
  EXPECT_EQ(Names(list), GetParam().natural);
  // The list is filled afresh because the place of tied names depends on the order they start in,
  // and the first sort has changed it.
  Fill(list, GetParam().input);
  list.Sort();
  EXPECT_EQ(Names(list), GetParam().collation);
}

// The sort is not stable. With two tied names the pivot is index 0, both scans stop at once, and
// (0, 1) are exchanged, so "A1.gif", "a1.gif" comes out reversed. These results pin the exact
// steps, so a different algorithm would fail here even if it ordered the names correctly.
INSTANTIATE_TEST_SUITE_P(
    Ties, TieOrderTest,
    ::testing::Values(TieCase{{"A1.gif", "a1.gif"}, {"a1.gif", "A1.gif"}, {"a1.gif", "A1.gif"}},
                      // All four tie in the natural order; by collation A1.GIF and A1.gif tie.
                      TieCase{{"A1.gif", "A01.gif", "a001.gif", "A1.GIF"},
                              {"a001.gif", "A1.GIF", "A1.gif", "A01.gif"},
                              {"a001.gif", "A01.gif", "A1.GIF", "A1.gif"}},
                      TieCase{{"A10.gif", "A2.gif"}, {"A2.gif", "A10.gif"}, {"A10.gif", "A2.gif"}},
                      TieCase{{"A100A.gif", "A11.gif", "A2.gif"},
                              {"A2.gif", "A11.gif", "A100A.gif"},
                              {"A100A.gif", "A11.gif", "A2.gif"}}));

// The steps as they read, with the nested call on the call stack, as the
// reference for the explicit-stack QuickSort.
template <class Compare, class Exchange>
void ReferenceSort(int left, int right, Compare& compare, Exchange& exchange) {
  int i = 0;
  do {
    i = left;
    int j = right;
    // The pivot is an index, not a copy of the item, and the middle is rounded down: for 0 to 3 it
    // is 1.
    int p = (left + right) / 2;
    do {
      while (compare(i, p) < 0) ++i;
      while (compare(j, p) > 0) --j;
      // When i equals j the item is still exchanged with itself, and the trace records that as a
      // step.
      if (i <= j) {
        exchange(i, j);
        if (p == i) {
          // The exchange has just moved the pivot item, so p follows it; otherwise the scans would
          // go on against a different name.
          p = j;
        } else if (p == j) {
          p = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    // Only the left part is a nested call. The right part is handled by the next round of the
    // outer loop with left moved up to i, so the left part is finished first.
    if (left < j) ReferenceSort(left, j, compare, exchange);
    left = i;
  } while (i < right);
}

// Every comparison and exchange of a sort, in order.
struct Trace {
  std::vector<std::string> items;
  std::vector<std::pair<int, int>> steps;  // compares as (i, p), exchanges as (-1 - i, j)

  // Records the step before comparing, so the trace covers each comparison begun. The at() calls
  // throw on an index outside the items instead of reading there.
  int Compare(int i, int p) {
    steps.emplace_back(i, p);
    return CompareNames(items.at(static_cast<std::size_t>(i)),
                        items.at(static_cast<std::size_t>(p)));
  }
  void Exchange(int i, int j) {
    // -1 - i is negative for every valid index, so an exchange cannot be mistaken for a
    // comparison: exchanging 0 and 3 gives (-1, 3), comparing them gives (0, 3).
    steps.emplace_back(-1 - i, j);
    std::swap(items.at(static_cast<std::size_t>(i)), items.at(static_cast<std::size_t>(j)));
  }
};

class QuickSortStepsTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(QuickSortStepsTest, TakesExactlyTheStepsOfTheNestedForm) {
  Trace reference{vesmarin::testing::GenerateNames(GetParam(), GetParam()), {}};
  // Copied before either sort runs, so both start from the same names and an empty list of steps.
  Trace explicitStack = reference;
  // ReferenceSort takes its callables by non-const reference, which cannot bind to a temporary, so
  // these lambdas need names.
  auto compare = [&reference](int i, int p) { return reference.Compare(i, p); };
  auto exchange = [&reference](int i, int j) { reference.Exchange(i, j); };
  ReferenceSort(0, static_cast<int>(reference.items.size()) - 1, compare, exchange);
  detail::QuickSort(
      0, static_cast<int>(explicitStack.items.size()) - 1,
      [&explicitStack](int i, int p) { return explicitStack.Compare(i, p); },
      [&explicitStack](int i, int j) { explicitStack.Exchange(i, j); });
  EXPECT_EQ(explicitStack.items, reference.items);
  // Equal items alone would not show that the two forms work alike; this compares each comparison
  // and exchange in order.
  EXPECT_EQ(explicitStack.steps, reference.steps);
}

// The reference needs at least one item: with none, right would be -1 and its first comparison
// would ask for index 0.
INSTANTIATE_TEST_SUITE_P(Sizes, QuickSortStepsTest, ::testing::Values(2, 3, 10, 681, 5000));

TEST(NaturalSortTest, IsAnOrderedPermutation) {
  for (std::size_t count : {0u, 1u, 2u, 17u, 1000u, 20000u}) {
    const std::vector<std::string> input = vesmarin::testing::GenerateNames(count, 42 + count);
    TStringList list;
    Fill(list, input);
    list.CustomSort(CustomCompare);
    EXPECT_TRUE(vesmarin::testing::IsOrderedPermutation(
        Names(list), input,
        [](std::string_view a, std::string_view b) { return CompareNames(a, b); }))
        << count << " names";
  }
}

TEST(CollationSortTest, IsAnOrderedPermutationIgnoringCase) {
  const std::vector<std::string> input = vesmarin::testing::GenerateNames(5000, 3);
  TStringList list;
  list.SetLocale("en_US");
  Fill(list, input);
  list.Sort();
  // The result is judged by the list's own collation. It is held by reference, so the list must
  // outlive the check.
  const Collation& collation = list.DefaultCollation();
  EXPECT_TRUE(vesmarin::testing::IsOrderedPermutation(
      Names(list), input,
      [&collation](std::string_view a, std::string_view b) { return collation.Compare(a, b); }));
}

TEST(CollationSortTest, RanksLikeADictionary) {
  TStringList list;
  list.SetLocale("en_US");
  // Digits are ranked one by one here, so A100A precedes A11 because 0 comes before 1 in the third
  // place; the natural order puts 11 before 100. The blank line comes first and is kept.
  list.SetText("b\r\nA100A.gif\r\nA11.gif\r\n\r\na\r\n");
  list.Sort();
  EXPECT_EQ(list.Text(), "\r\na\r\nA100A.gif\r\nA11.gif\r\nb\r\n");
}

struct SortErrorCase {
  std::vector<std::string> names;
  std::string message;
};

class NaturalSortErrorTest : public ::testing::TestWithParam<SortErrorCase> {};

// A name whose number is too large raises the error only when a comparison reaches it, so the
// message shows which bad name the steps met first.
TEST_P(NaturalSortErrorTest, StopsAtTheFirstComparisonThatSplitsABadName) {
  TStringList list;
  Fill(list, GetParam().names);
  int ends = 0;
  list.SetOnChange([&ends] { ++ends; });
  EXPECT_TRUE(vesmarin::testing::ThrowsWithMessage<EConvertError>(
      [&list] { list.CustomSort(CustomCompare); }, GetParam().message));
  // One call means the change notice is sent even though the sort ended with an exception.
  EXPECT_EQ(ends, 1);  // the bracket closes on the way out
  EXPECT_EQ(list.Count(), static_cast<int>(GetParam().names.size()));
}

// In the third case the pivot is A1 at index 1, so comparing (0, 1) splits C8888888888 first. In
// the last the pivot is index 2; the left scan passes A1 and A2 and stops at A3, then the right
// scan meets index 5.
INSTANTIATE_TEST_SUITE_P(BadNames, NaturalSortErrorTest,
                         ::testing::Values(
                             // The pivot is index 0; the first comparison is (0, 0).
                             SortErrorCase{{"B9999999999", "A8888888888"},
                                           "'9999999999' is not a valid integer value"},
                             // The pivot (index 1) is split second, after the sound name at 0.
                             SortErrorCase{{"A1", "B9999999999", "C8888888888"},
                                           "'9999999999' is not a valid integer value"},
                             SortErrorCase{{"C8888888888", "A1", "B9999999999"},
                                           "'8888888888' is not a valid integer value"},
                             SortErrorCase{{"A1", "A2", "A3", "A4", "A5", "x2147483648"},
                                           "'2147483648' is not a valid integer value"}));

// Comparing this name, even with itself, would throw, so finishing without an error shows that no
// comparison was made.
TEST(NaturalSortTest, MakesNoComparisonForFewerThanTwoNames) {
  TStringList list;
  list.CustomSort(CustomCompare);
  EXPECT_EQ(list.Text(), "");
  list.Add("A99999999999.gif");
  list.CustomSort(CustomCompare);
  EXPECT_EQ(list.Text(), "A99999999999.gif\r\n");
}

TEST(NaturalSortTest, KeepsBlankLinesAndDuplicates) {
  TStringList list;
  list.SetText("A10.gif\r\n\r\nA2.gif\r\nA10.gif\r\n \r\n");
  list.CustomSort(CustomCompare);
  // The empty line ranks before the single space, and both before the letters. Five lines go in
  // and five come out.
  EXPECT_EQ(list.Text(), "\r\n \r\nA2.gif\r\nA10.gif\r\nA10.gif\r\n");
}

// The quicksort's scans stop at the pivot only when a name equals itself; a
// comparison that never says so must not read past the list.
int AlwaysLess(const TStringList&, int, int) {
  // Reads nothing from the list, so the error expected below has to come from the sort's own index
  // check.
  return -1;
}

// With three names the left scan is told "less" at 0, 1 and 2 and moves on to 3, where
// EStringListError has to end it.
TEST(CustomSortTest, InconsistentComparisonCannotReadPastTheList) {
  TStringList list;
  list.SetText("a\nb\nc\n");
  EXPECT_THROW(list.CustomSort(AlwaysLess), EStringListError);
}

}  // namespace
}  // namespace vesmarin
