/*
 * Produces rank lists in set shapes. Each shape gives a raw 64-bit value per position, and Dense
 * then replaces the values by their places among the distinct ones. Only the relative order of the
 * raw values matters, so a formula may leave gaps or start anywhere.
 */
#include "rank_shapes.h"

#include <algorithm>
#include <random>

#include "fast_antiquicksort.h"

namespace vesmarin::testing {
namespace {

using Values = std::vector<std::uint64_t>;

// Values to ranks 0..groups-1, equal values sharing a rank.
Ranks Dense(const Values& values) {
  // For 40, 7, 40 the distinct values are 7, 40 and the ranks 1, 0, 1. Every value is present in
  // `distinct`, so lower_bound lands exactly on it.
  Values distinct = values;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  Ranks ranks;
  ranks.reserve(values.size());
  for (const std::uint64_t value : values) {
    ranks.push_back(static_cast<std::uint32_t>(
        std::lower_bound(distinct.begin(), distinct.end(), value) - distinct.begin()));
  }
  return ranks;
}

// Value k of `count`, for k from 0.
template <class Value>
Ranks Each(std::size_t count, Value value) {
  Values values(count);
  // Positions are visited in ascending order, which fixes the order in which the random shapes
  // draw. With a count of 0 `value` is never called, so count - 1 in the formulas cannot wrap.
  for (std::size_t k = 0; k < count; ++k) values[k] = static_cast<std::uint64_t>(value(k));
  return Dense(values);
}

}  // namespace

Ranks FewTies(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  Values values;
  values.reserve(count);
  for (std::uint64_t value = 0; values.size() < count; ++value) {
    // Seven values in 100 get two or three copies, 2.5 on average: about 17.5 of 110.5 entries, or
    // some 15 %.
    const std::size_t copies = random() % 100 < 7 ? 2 + random() % 2 : 1;
    // The second test cuts the last group short so that the size is exactly `count`.
    for (std::size_t k = 0; k < copies && values.size() < count; ++k) values.push_back(value);
  }
  std::shuffle(values.begin(), values.end(), random);
  return Dense(values);
}

Ranks ManyTies(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  // The + 1 keeps the divisor above zero for fewer than eight entries.
  return Each(count, [&](std::size_t) { return random() % (count / 8 + 1); });
}

Ranks AllEqual(std::size_t count, std::uint64_t) {
  return Each(count, [](std::size_t) { return 7; });
}

Ranks SortedPairs(std::size_t count, std::uint64_t) {
  return Each(count, [](std::size_t k) { return k / 2; });
}

Ranks ReversePairs(std::size_t count, std::uint64_t) {
  return Each(count, [count](std::size_t k) { return (count - k) / 2; });
}

Ranks OrganPipe(std::size_t count, std::uint64_t) {
  return Each(count, [count](std::size_t k) { return std::min(k, count - 1 - k); });
}

Ranks OrganPipeTies(std::size_t count, std::uint64_t) {
  // Three neighbours on each slope share a value: twelve entries give 0, 0, 0, 1, 1, 1, 1, 1, 1,
  // 0, 0, 0.
  return Each(count, [count](std::size_t k) { return std::min(k, count - 1 - k) / 3; });
}

Ranks Valley(std::size_t count, std::uint64_t) {
  // Six entries give 5, 4, 3, 3, 4, 5, which Dense lowers to 2, 1, 0, 0, 1, 2.
  return Each(count, [count](std::size_t k) { return std::max(k, count - 1 - k); });
}

Ranks NoisyOrganPipe(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  return Each(count, [&](std::size_t k) {
    // One draw decides whether the entry is noise, a second gives its value within the pipe's
    // range of heights.
    return random() % 32 == 0 ? random() % (count / 2 + 1) : std::min(k, count - 1 - k);
  });
}

Ranks OrganPipes(std::size_t count, std::uint64_t) {
  // A pipe is longer than a fifth of the count, so there are at most five; the last may be
  // shorter.
  const std::size_t pipe = count / 5 + 1;
  return Each(count, [count, pipe](std::size_t k) {
    const std::size_t start = k / pipe * pipe;
    const std::size_t length = std::min(pipe, count - start);
    const std::size_t at = k - start;
    // Height decides first, and the pipe's index, at most 4 and so below 8, keeps equal heights in
    // different pipes apart. With ten entries, k = 4 is the middle of pipe 1 and gets 1 * 8 + 1 =
    // 9.
    return std::min(at, length - 1 - at) * 8 + k / pipe;
  });
}

Ranks Sawtooth(std::size_t count, std::uint64_t) {
  return Each(count, [](std::size_t k) { return k % 61; });
}

Ranks QuickSortAdversary(std::size_t count, std::uint64_t) {
  // The count must fit an int.
  const testing::Adversary adversary = FastAntiQuicksort(static_cast<int>(count));
  return Each(count, [&](std::size_t k) { return adversary.values[k]; });
}

Ranks QuickSortAdversaryPairs(std::size_t count, std::uint64_t) {
  const testing::Adversary adversary = FastAntiQuicksort(static_cast<int>(count));
  // The adversary's values are 0 to count - 1, each once, so halving joins 0 with 1, 2 with 3 and
  // so on; an odd count leaves the largest alone.
  return Each(count, [&](std::size_t k) { return adversary.values[k] / 2; });
}

}  // namespace vesmarin::testing
