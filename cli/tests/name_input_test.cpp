// SplitNames against TStringList::SetText on long texts with every kind of
// line end, so that the text is cut into slices read on several threads.
#include "name_input.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "list_names.h"
#include "name_generator.h"
#include "test_labels.h"
#include "vesmarin/string_list.h"

namespace vesmarin::cli {
namespace {

using vesmarin::testing::Names;
using vesmarin::testing::PrintTo;

using namespace std::string_literals;

// Generated names ended by LF, CR LF, lone CR or LF CR at random, with blank
// lines among them, then `tail`.
std::string MixedText(std::size_t count, std::uint64_t seed, const std::string& tail) {
  static const char* const kEnds[] = {"\n", "\r\n", "\r", "\n\r", "\n\n", "\r\r\n"};
  std::mt19937_64 random(seed);
  std::string text;
  for (const std::string& name : vesmarin::testing::GenerateNames(count, seed)) {
    text += name;
    text += kEnds[random() % std::size(kEnds)];
  }
  return text + tail;
}

struct FillCase {
  const char* label;
  std::string text;
  unsigned threads;
};

class SplitNamesTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(SplitNamesTest, GivesTheNamesSetTextGives) {
  const FillCase& c = GetParam();
  TStringList expected;
  expected.SetText(c.text);
  const std::vector<std::string_view> views = SplitNames(c.text, c.threads);
  EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), Names(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitNamesTest,
    ::testing::Values(FillCase{"Short", "b\na\r\nc\rd\n\re", 8},
                      FillCase{"LongOneThread", MixedText(150000, 1, ""), 1},
                      FillCase{"LongManyThreads", MixedText(150000, 2, "last"), 15},
                      FillCase{"EndsInCr", MixedText(120000, 3, "x\r"), 7},
                      FillCase{"NulEndsTheText", MixedText(120000, 4, "\0tail\n"s) + "more\n", 8},
                      FillCase{"NulEarly", "a\nb\0"s + MixedText(120000, 5, ""), 8},
                      FillCase{"OnlyCarriageReturns", std::string((1 << 20) + 10, '\r'), 8},
                      FillCase{"OneLongLine", std::string(3 << 20, 'x') + "\n", 8}),
    vesmarin::testing::LabelName{});

}  // namespace
}  // namespace vesmarin::cli
