// The GoogleTest form of ErrorFault (error_fault.h): a call throws an error of
// a given type with exactly a given message.
//   EXPECT_TRUE(ThrowsWithMessage<EConvertError>([&] { list.CustomSort(CustomCompare); },
//                                                "'2147483648' is not a valid integer value"));
// A failure prints what happened instead. Header-only: only tests, which link
// GoogleTest, include it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "error_fault.h"

namespace vesmarin::testing {

template <class Error, class Call>
::testing::AssertionResult ThrowsWithMessage(Call&& call, std::string_view message) {
  const std::string fault = ErrorFault<Error>(std::forward<Call>(call), message);
  if (fault.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fault;
}

}  // namespace vesmarin::testing
