// The exact rank sort against the quicksort itself: the same ranks and the
// same order on inputs of every shape, on both sides of each size where the
// rank sort changes how it works.
#include "vesmarin/detail/exact_rank_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "antiquicksort.h"
#include "fast_antiquicksort.h"
#include "vesmarin/detail/quicksort.h"

namespace vesmarin::detail {
namespace {

using Ranks = std::vector<std::uint32_t>;

// Values to ranks 0..groups-1, equal values sharing a rank.
Ranks Dense(const std::vector<std::uint64_t>& values) {
  std::vector<std::uint64_t> distinct = values;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  Ranks ranks;
  for (const std::uint64_t value : values) {
    ranks.push_back(static_cast<std::uint32_t>(
        std::lower_bound(distinct.begin(), distinct.end(), value) - distinct.begin()));
  }
  return ranks;
}

using Shape = std::vector<std::uint64_t> (*)(std::size_t count, std::mt19937_64& random);

// About 15 % of the ranks shared by two or three entries, as case and
// leading-zero variants of names make them.
std::vector<std::uint64_t> FewTies(std::size_t count, std::mt19937_64& random) {
  std::vector<std::uint64_t> values;
  for (std::uint64_t value = 0; values.size() < count; ++value) {
    const std::size_t copies = random() % 100 < 7 ? 2 + random() % 2 : 1;
    for (std::size_t k = 0; k < copies && values.size() < count; ++k) values.push_back(value);
  }
  std::shuffle(values.begin(), values.end(), random);
  return values;
}

std::vector<std::uint64_t> ManyTies(std::size_t count, std::mt19937_64& random) {
  std::vector<std::uint64_t> values(count);
  for (std::uint64_t& value : values) value = random() % (count / 8 + 1);
  return values;
}

std::vector<std::uint64_t> AllEqual(std::size_t count, std::mt19937_64&) {
  return std::vector<std::uint64_t>(count, 7);
}

std::vector<std::uint64_t> SortedPairs(std::size_t count, std::mt19937_64&) {
  std::vector<std::uint64_t> values(count);
  for (std::size_t k = 0; k < count; ++k) values[k] = k / 2;
  return values;
}

std::vector<std::uint64_t> ReversePairs(std::size_t count, std::mt19937_64&) {
  std::vector<std::uint64_t> values(count);
  for (std::size_t k = 0; k < count; ++k) values[k] = (count - k) / 2;
  return values;
}

// 0, 1, ..., m - 1, m - 1, ..., 1, 0: the middle pivot meets the largest rank
// again and again, and each pass splits off two.
std::vector<std::uint64_t> OrganPipe(std::size_t count, std::mt19937_64&) {
  std::vector<std::uint64_t> values(count);
  for (std::size_t k = 0; k < count; ++k) values[k] = std::min(k, count - 1 - k);
  return values;
}

// The same with every rank shared by six entries: passes that split off little
// and passes that exchange many in turn.
std::vector<std::uint64_t> OrganPipeTies(std::size_t count, std::mt19937_64& random) {
  std::vector<std::uint64_t> values = OrganPipe(count, random);
  for (std::uint64_t& value : values) value /= 3;
  return values;
}

// m - 1, ..., 1, 0, 0, 1, ..., m - 1: the middle pivot is the smallest rank,
// and the right scan runs down to it.
std::vector<std::uint64_t> Valley(std::size_t count, std::mt19937_64&) {
  std::vector<std::uint64_t> values(count);
  for (std::size_t k = 0; k < count; ++k) values[k] = std::max(k, count - 1 - k);
  return values;
}

// An organ pipe with one rank in 32 drawn at random: scans that jump far and
// stops scattered between them.
std::vector<std::uint64_t> NoisyOrganPipe(std::size_t count, std::mt19937_64& random) {
  std::vector<std::uint64_t> values = OrganPipe(count, random);
  for (std::uint64_t& value : values) {
    if (random() % 32 == 0) value = random() % (count / 2 + 1);
  }
  return values;
}

// Organ pipes side by side, of one listing each: ranges that degenerate next
// to each other.
std::vector<std::uint64_t> OrganPipes(std::size_t count, std::mt19937_64& random) {
  std::vector<std::uint64_t> values;
  for (std::size_t pipe = 0; values.size() < count; ++pipe) {
    const std::vector<std::uint64_t> one =
        OrganPipe(std::min(count / 5 + 1, count - values.size()), random);
    for (const std::uint64_t value : one) values.push_back(value * 8 + pipe % 8);
  }
  return values;
}

std::vector<std::uint64_t> Sawtooth(std::size_t count, std::mt19937_64&) {
  std::vector<std::uint64_t> values(count);
  for (std::size_t k = 0; k < count; ++k) values[k] = k % 61;
  return values;
}

// The input on which the quicksort partitions as unevenly as it can.
std::vector<std::uint64_t> Adversary(std::size_t count, std::mt19937_64&) {
  const testing::Adversary adversary = testing::FastAntiQuicksort(static_cast<int>(count));
  return {adversary.values.begin(), adversary.values.end()};
}

std::vector<std::uint64_t> AdversaryPairs(std::size_t count, std::mt19937_64& random) {
  std::vector<std::uint64_t> values = Adversary(count, random);
  for (std::uint64_t& value : values) value /= 2;
  return values;
}

struct RankCase {
  std::string label;
  Shape shape;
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
// on several.
std::vector<RankCase> Cases() {
  const std::size_t scan = kRankBlockScanMin;
  const std::size_t index = kRankIndexMin;
  const std::size_t cut = kRankParallelMin;
  const std::size_t threads = kRankThreadsMin;
  struct ShapeSizes {
    const char* name;
    Shape shape;
    std::vector<std::size_t> sizes;
  };
  const std::vector<ShapeSizes> shapes = {
      {"FewTies",
       FewTies,
       {0, 1, 2, 3, scan - 1, scan, 1000, cut + 1, threads - 1, threads, 100'000}},
      {"ManyTies", ManyTies, {scan - 1, scan, index + 1, 5000, threads, 100'000}},
      {"AllEqual", AllEqual, {scan - 1, scan, 1000, threads}},
      {"SortedPairs", SortedPairs, {scan, 1000, threads}},
      {"ReversePairs", ReversePairs, {scan, 1001, threads}},
      {"OrganPipe",
       OrganPipe,
       {0, 1, 2, 3, kOrganIndexed - 2, kOrganIndexed, kOrganIndexed + 1, 3000, cut + 1,
        threads + 1}},
      {"OrganPipeTies", OrganPipeTies, {1000, 3000, threads}},
      {"Valley", Valley, {kOrganIndexed - 2, kOrganIndexed, 3000, threads + 1}},
      {"NoisyOrganPipe", NoisyOrganPipe, {1000, 3000, 20'000, threads}},
      {"OrganPipes", OrganPipes, {3000, 20'000, threads}},
      {"Sawtooth", Sawtooth, {scan, 5000, threads}},
      {"Adversary", Adversary, {kOrganIndexed - 1, kOrganIndexed, 3000, threads}},
      {"AdversaryPairs", AdversaryPairs, {1000, 3001}},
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
  std::mt19937_64 random(GetParam().count);
  const Ranks input = Dense(GetParam().shape(GetParam().count, random));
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
