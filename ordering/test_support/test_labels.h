// Labels for the cases of parameterised tests. A case type with a `label`
// member (a short name of letters, digits and underscores) is printed as its
// label, and each test is named after its case's label:
//
//   using vesmarin::testing::PrintTo;  // in the namespace of the case types
//   INSTANTIATE_TEST_SUITE_P(Runs, SomeTest, ::testing::ValuesIn(kCases),
//                            vesmarin::testing::LabelName{});
//
// GoogleTest looks a case's PrintTo up in the case type's own namespace; the
// using-declaration puts this one there. For ::testing::Combine of labelled
// cases the name joins the labels.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>

namespace vesmarin::testing {

template <class Case>
concept Labelled = requires(const Case& c) {
  { c.label } -> std::convertible_to<std::string_view>;
};

// Prints a case as its label, not as the bytes of all its fields.
template <Labelled Case>
void PrintTo(const Case& c, std::ostream* out) {
  *out << std::string_view(c.label);
}

// The name of a test: its case's label, or the labels of a combination of
// cases one after another.
struct LabelName {
  template <Labelled Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.label);
  }

  template <Labelled... Cases>
  std::string operator()(const ::testing::TestParamInfo<std::tuple<Cases...>>& info) const {
    return std::apply([](const Cases&... c) { return (std::string(c.label) + ...); }, info.param);
  }
};

}  // namespace vesmarin::testing
