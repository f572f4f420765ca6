// The exact rank sort beside the quicksort whose steps it replays, on ranks
// with few ties (as names with case and leading-zero variants give), on the
// organ pipe and on the quicksort's adversary, on one thread and on 15.
// Reports time per rank and, at the end, the ratios measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "exact_rank_sort.h"
#include "quicksort.h"
#include "rank_shapes.h"

namespace {

using vesmarin::testing::Ranks;

struct Input {
  std::string name;
  Ranks ranks;
  bool plainFinishes;  // the plain quicksort takes seconds at most
};

std::vector<Input> MakeInputs() {
  std::vector<Input> inputs;
  for (const std::size_t count : {100'000u, 1'000'000u, 10'000'000u}) {
    inputs.push_back(
        {"few_ties/" + std::to_string(count), vesmarin::testing::FewTies(count, count), true});
  }
  for (const std::size_t count : {100'000u, 1'000'000u}) {
    const bool plainFinishes = count <= 100'000;
    inputs.push_back({"organ_pipe/" + std::to_string(count), vesmarin::testing::OrganPipe(count, 0),
                      plainFinishes});
    inputs.push_back({"adversary/" + std::to_string(count),
                      vesmarin::testing::QuickSortAdversary(count, 0), plainFinishes});
  }
  return inputs;
}

void CountRanks(benchmark::State& state, const Input& input) {
  state.counters["per_rank"] = benchmark::Counter(
      static_cast<double>(input.ranks.size()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

Ranks Identity(std::size_t count) {
  Ranks order(count);
  std::iota(order.begin(), order.end(), 0u);
  return order;
}

void ExactBenchmark(benchmark::State& state, const Input& input, unsigned threads) {
  for (auto _ : state) {
    state.PauseTiming();
    Ranks ranks = input.ranks;
    Ranks order = Identity(ranks.size());
    state.ResumeTiming();
    vesmarin::detail::ExactRankSort(ranks, order, threads);
    benchmark::DoNotOptimize(order.data());
  }
  CountRanks(state, input);
}

// The quicksort's own steps on the ranks, a comparison a call.
void PlainBenchmark(benchmark::State& state, const Input& input) {
  for (auto _ : state) {
    state.PauseTiming();
    Ranks ranks = input.ranks;
    Ranks order = Identity(ranks.size());
    state.ResumeTiming();
    std::uint32_t* const rank = ranks.data();
    std::uint32_t* const item = order.data();
    vesmarin::detail::QuickSort(
        0, static_cast<int>(ranks.size()) - 1,
        [rank](int i, int p) { return rank[i] < rank[p]   ? -1
                                      : rank[i] > rank[p] ? 1
                                                          : 0; },
        [rank, item](int i, int j) {
          std::swap(rank[i], rank[j]);
          std::swap(item[i], item[j]);
        });
    benchmark::DoNotOptimize(order.data());
  }
  CountRanks(state, input);
}

constexpr unsigned kThreads[] = {1, 15};

std::string ExactName(const Input& input, unsigned threads) {
  return "exact/" + input.name + "/threads:" + std::to_string(threads);
}

std::string PlainName(const Input& input) {
  return "plain/" + input.name;
}

// Prints as usual, without colours (for logs), and keeps each run's time for
// the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}

  // The median of repetitions where there are some, else the one run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios(const std::vector<Input>& inputs) const {
    std::printf(
        "\nTime over the plain quicksort's (1 thread) and over the exact sort's on 1 thread:\n");
    for (const Input& input : inputs) {
      const auto plain = times_.find(PlainName(input));
      const auto one = times_.find(ExactName(input, 1));
      for (const unsigned threads : kThreads) {
        const auto exact = times_.find(ExactName(input, threads));
        if (exact == times_.end()) continue;
        std::printf("  %-22s threads %2u:", input.name.c_str(), threads);
        if (plain != times_.end()) std::printf("  %8.4f of plain", exact->second / plain->second);
        if (one != times_.end() && threads > 1) {
          std::printf("  %6.3f of 1 thread", exact->second / one->second);
        }
        std::printf("\n");
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Input> inputs = MakeInputs();
  for (const Input& input : inputs) {
    for (const unsigned threads : kThreads) {
      benchmark::RegisterBenchmark(ExactName(input, threads).c_str(), ExactBenchmark,
                                   std::cref(input), threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    if (input.plainFinishes) {
      benchmark::RegisterBenchmark(PlainName(input).c_str(), PlainBenchmark, std::cref(input))
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(inputs);
  benchmark::Shutdown();
  return 0;
}
