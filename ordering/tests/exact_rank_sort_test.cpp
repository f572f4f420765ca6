// The exact rank sort against the quicksort itself: the same ranks and the
// same order on inputs of every shape, on both sides of each size where the
// rank sort changes how it works.
#include "exact_rank_sort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "antiquicksort.h"
#include "fast_antiquicksort.h"
#include "quicksort.h"
#include "rank_shapes.h"

namespace vesmarin::detail {
namespace {

using testing::Ranks;
using testing::RankShape;

struct RankCase {
  std::string label;
  RankShape shape;
  std::size_t count;
  unsigned threads;
};

void PrintTo(const RankCase& c, std::ostream* out) {
  *out << c.label;
}

std::string CaseName(const ::testing::TestParamInfo<RankCase>& info) {
  return info.param.label;
}

// An organ pipe loses two ranks a plain pass; from this size on its range is
// still large enough to be indexed when its bad passes run out.
constexpr std::size_t kOrganIndexed = kRankIndexMin + 2 * (kRankBadPasses + 1);

// Each shape at its sizes, on one thread and, from kRankThreadsMin ranks on,
// on several: degenerate inputs keep to the calling thread, the others share
// their parts.
std::vector<RankCase> Cases() {
  const std::size_t brief = kRankShortMax;
  const std::size_t scan = kRankBlockScanMin;
  const std::size_t index = kRankIndexMin;
  const std::size_t cut = kRankParallelMin;
  const std::size_t threads = kRankThreadsMin;
  struct ShapeSizes {
    const char* name;
    RankShape shape;
    std::vector<std::size_t> sizes;
  };
  const std::vector<ShapeSizes> shapes = {
      {"FewTies",
       testing::FewTies,
       {0, 1, 2, 3, brief, brief + 1, scan - 1, scan, 1000, cut + 1, threads - 1, threads,
        100'000}},
      {"ManyTies", testing::ManyTies, {scan - 1, scan, index + 1, 5000, threads, 100'000}},
      {"AllEqual", testing::AllEqual, {brief, brief + 1, scan - 1, scan, 1000, threads}},
      {"SortedPairs", testing::SortedPairs, {scan, 1000, threads}},
      {"ReversePairs", testing::ReversePairs, {scan, 1001, threads}},
      {"OrganPipe",
       testing::OrganPipe,
       {0, 1, 2, 3, brief, brief + 1, kOrganIndexed - 2, kOrganIndexed, kOrganIndexed + 1, 3000,
        cut + 1, threads + 1}},
      {"OrganPipeTies", testing::OrganPipeTies, {1000, 3000, threads}},
      // From about 10^5 on these split into parts that go to other threads
      // with an index of four levels, and cost the quicksort little.
      {"Valley", testing::Valley, {kOrganIndexed - 2, kOrganIndexed, 3000, threads + 1, 100'000}},
      {"NoisyOrganPipe", testing::NoisyOrganPipe, {1000, 3000, 20'000, threads, 100'000}},
      {"OrganPipes", testing::OrganPipes, {3000, 20'000, threads, 100'000}},
      {"Sawtooth", testing::Sawtooth, {scan, 5000, threads}},
      {"Adversary", testing::QuickSortAdversary, {kOrganIndexed - 1, kOrganIndexed, 3000, threads}},
      {"AdversaryPairs", testing::QuickSortAdversaryPairs, {1000, 3001}},
  };
  std::vector<RankCase> cases;
  for (const ShapeSizes& s : shapes) {
    for (const std::size_t count : s.sizes) {
      for (const unsigned t : {1u, 4u}) {
        if (t > 1 && count < threads) continue;
        cases.push_back(
            {std::string(s.name) + "_" + std::to_string(count) + "_t" + std::to_string(t), s.shape,
             count, t});
      }
    }
  }
  return cases;
}

class ExactRankSortTest : public ::testing::TestWithParam<RankCase> {};

TEST_P(ExactRankSortTest, LeavesRanksAndOrderAsTheQuickSortDoes) {
  const Ranks input = GetParam().shape(GetParam().count, GetParam().count);
  Ranks order(input.size());
  std::iota(order.begin(), order.end(), 0u);

  Ranks expectedRanks = input;
  Ranks expectedOrder = order;
  auto at = [](Ranks& v, int k) -> std::uint32_t& { return v[static_cast<std::size_t>(k)]; };
  QuickSort(
      0, static_cast<int>(input.size()) - 1,
      [&](int i, int p) {
        const std::uint32_t a = at(expectedRanks, i);
        const std::uint32_t b = at(expectedRanks, p);
        return a < b ? -1 : a > b ? 1 : 0;
      },
      [&](int i, int j) {
        std::swap(at(expectedRanks, i), at(expectedRanks, j));
        std::swap(at(expectedOrder, i), at(expectedOrder, j));
      });

  Ranks ranks = input;
  ExactRankSort(ranks, order, GetParam().threads);
  EXPECT_EQ(ranks, expectedRanks);
  EXPECT_EQ(order, expectedOrder);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ExactRankSortTest, ::testing::ValuesIn(Cases()), CaseName);

class FastAntiQuicksortTest : public ::testing::TestWithParam<int> {};

// The adversary of the large cases, against the one built by the sort itself.
TEST_P(FastAntiQuicksortTest, BuildsTheSameAdversaryAsTheSortItself) {
  const testing::Adversary slow = testing::AntiQuicksort(GetParam());
  const testing::Adversary fast = testing::FastAntiQuicksort(GetParam());
  EXPECT_EQ(fast.values, slow.values);
  EXPECT_EQ(fast.comparisons, slow.comparisons);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FastAntiQuicksortTest,
                         ::testing::Values(0, 1, 2, 3, 4, 17, 266, 1000, 3001));

TEST(ExactRankSortInputTest, RefusesSpansOfDifferentLengths) {
  Ranks ranks{1, 0};
  Ranks order{0};
  EXPECT_THROW(ExactRankSort(ranks, order, 1), std::invalid_argument);
}

}  // namespace
}  // namespace vesmarin::detail
