// GoogleTest forms of the checks in ordered_permutation.h:
//   EXPECT_TRUE(IsOrderedPermutation(Names(list), input, order));
// A failure prints the fault the check found. Header-only: only tests, which
// link GoogleTest, include it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ordered_permutation.h"

namespace vesmarin::testing {

inline ::testing::AssertionResult AsAssertion(const std::string& fault) {
  if (fault.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fault;
}

// `result` holds exactly the names of `input`, each as often.
inline ::testing::AssertionResult IsPermutation(const std::vector<std::string>& result,
                                                const std::vector<std::string>& input) {
  return AsAssertion(PermutationFault(result, input));
}

// `result` is a permutation of `input` in which no name orders after the next
// by `order` (see OrderFault for `allPairsUpTo`).
inline ::testing::AssertionResult IsOrderedPermutation(const std::vector<std::string>& result,
                                                       const std::vector<std::string>& input,
                                                       const NameOrder& order,
                                                       std::size_t allPairsUpTo = 0) {
  return AsAssertion(OrderedPermutationFault(result, input, order, allPairsUpTo));
}

}  // namespace vesmarin::testing
