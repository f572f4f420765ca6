// The sorts as the Python module's sorted() calls them: one thread per core
// (threads 0), with the caller's thread released, so that several callers
// sort at once, each collation order on a collation of its own, and a
// stable reverse through ReverseGroups. Every caller gets the order one
// thread gives, and a name whose number is too large fails each caller with
// its position. Run under ThreadSanitizer by the tsan preset, as CPython is
// not instrumented.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "name_generator.h"
#include "sort_threads.h"
#include "vesmarin/collation.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/reverse_order.h"

namespace vesmarin {
namespace {

constexpr std::size_t kCallers = 3;
// Enough names for every caller's sort to share its work among threads.
constexpr std::size_t kNames = 3 * detail::kNamesPerThread;

// What one call of sorted() computes: the positions of the names in order,
// reversed (a stable reverse keeps equal names in input order).
using Call =
    std::function<std::vector<std::uint32_t>(std::span<const std::string_view>, unsigned threads)>;

std::vector<std::uint32_t> Natural(std::span<const std::string_view> names, unsigned threads,
                                   bool stable, bool reverse) {
  std::vector<std::uint32_t> order = NaturalSortOrder(names, {threads, stable});
  if (reverse && stable) {
    return ReverseGroups(names, order,
                         [](std::string_view a, std::string_view b) { return CompareNames(a, b); });
  }
  if (reverse) std::reverse(order.begin(), order.end());
  return order;
}

std::vector<std::uint32_t> Collated(std::span<const std::string_view> names, unsigned threads,
                                    bool stable, bool reverse) {
  // A collation of its own per call, as the module makes one.
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false, "UTF-8");
  std::vector<std::uint32_t> order = CollationSortOrder(names, *collation, {threads, stable});
  if (reverse && stable) {
    return ReverseGroups(names, order, [&collation](std::string_view a, std::string_view b) {
      return collation->Compare(a, b);
    });
  }
  if (reverse) std::reverse(order.begin(), order.end());
  return order;
}

struct CallCase {
  const char* label;
  Call call;
};

const CallCase kCalls[] = {
    {"Natural", [](auto names, unsigned t) { return Natural(names, t, false, false); }},
    {"NaturalStableReverse", [](auto names, unsigned t) { return Natural(names, t, true, true); }},
    {"Collation", [](auto names, unsigned t) { return Collated(names, t, false, false); }},
    {"CollationStable", [](auto names, unsigned t) { return Collated(names, t, true, false); }},
    {"CollationReverse", [](auto names, unsigned t) { return Collated(names, t, false, true); }},
    {"CollationStableReverse",
     [](auto names, unsigned t) { return Collated(names, t, true, true); }},
};

// Every call of the table on several callers at once, over one list of names
// that they all read, against the same call on one thread.
TEST(ConcurrentSortsTest, CallersAtOnceGetTheOrderOfOneThread) {
  const std::vector<std::string> names =
      testing::GenerateNames(kNames, 26, testing::NameMix{0.1, 0.4});
  const std::vector<std::string_view> views(names.begin(), names.end());
  for (const CallCase& c : kCalls) {
    const std::vector<std::uint32_t> expected = c.call(views, 1);
    std::vector<std::vector<std::uint32_t>> got(kCallers);
    {
      std::vector<std::jthread> callers;
      for (std::size_t k = 0; k < kCallers; ++k) {
        callers.emplace_back([&, k] { got[k] = c.call(views, 0); });
      }
    }
    for (std::size_t k = 0; k < kCallers; ++k)
      EXPECT_TRUE(got[k] == expected) << c.label << " " << k;
  }
}

// The one-thread orders themselves: stable ones against std::stable_sort, so
// that the comparison above stands on a checked order.
TEST(ConcurrentSortsTest, OneThreadStableOrderIsTheStableSort) {
  const std::vector<std::string> names =
      testing::GenerateNames(kNames, 27, testing::NameMix{0.1, 0.4});
  const std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<std::uint32_t> expected(views.size());
  std::iota(expected.begin(), expected.end(), 0u);
  std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    return CompareNames(views[a], views[b]) < 0;
  });
  EXPECT_TRUE(Natural(views, 1, true, false) == expected);
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false, "UTF-8");
  std::iota(expected.begin(), expected.end(), 0u);
  std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    return collation->Compare(views[a], views[b]) < 0;
  });
  EXPECT_TRUE(Collated(views, 1, true, false) == expected);
}

// A number past 2147483647 among names that several threads check: each of
// several callers at once gets the error with that name's position.
TEST(ConcurrentSortsTest, NumberTooLargeFailsEveryCallerWithItsPosition) {
  std::vector<std::string> names = testing::GenerateNames(kNames, 28, testing::NameMix{0.1, 0.4});
  for (std::string& name : names) {
    name.erase(
        std::remove_if(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }),
        name.end());
  }
  const std::size_t bad = kNames * 2 / 3;
  names[bad] = "take 2147483648.jpg";
  const std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<std::optional<std::size_t>> positions(kCallers);
  {
    std::vector<std::jthread> callers;
    for (std::size_t k = 0; k < kCallers; ++k) {
      callers.emplace_back([&, k] {
        try {
          NaturalSortOrder(views, {0, false});
        } catch (const ENameConvertError& error) {
          positions[k] = error.Position();
        }
      });
    }
  }
  for (std::size_t k = 0; k < kCallers; ++k) EXPECT_EQ(positions[k], std::optional(bad)) << k;
}

}  // namespace
}  // namespace vesmarin
