// The sorts of the ordering library on the window's 681 names and on
// generated file names, each beside the same quicksort with a plain byte
// comparison. Reports time per comparison and, at the end, the ratio of each
// sort to the plain one measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "counting_compare.h"
#ifdef VESMARIN_HAVE_LAYOUT_TEXT
#include "layout_text.h"
#endif
#include "name_generator.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

namespace {

using vesmarin::TStringList;

// The byte order of the names, read through the list like the other two.
int PlainCompare(const TStringList& list, int index1, int index2) {
  const int order = list.Get(index1).compare(list.Get(index2));
  return (order > 0) - (order < 0);
}

struct Order {
  const char* name;
  vesmarin::TStringListSortCompare compare;
};
constexpr Order kOrders[] = {{"plain", PlainCompare},
                             {"natural", vesmarin::CustomCompare},
                             {"collation", vesmarin::DefaultCompare}};

struct Input {
  std::string name;
  std::vector<TStringList::Item> items;
};

std::vector<TStringList::Item> ToItems(const std::vector<std::string>& names) {
  std::vector<TStringList::Item> items;
  for (const std::string& name : names) items.push_back({name, nullptr});
  return items;
}

std::vector<Input> MakeInputs() {
  std::vector<Input> inputs;
#ifdef VESMARIN_HAVE_LAYOUT_TEXT
  TStringList builtIn;
  builtIn.SetText(vesmarin::app::BuiltInNamesText());
  inputs.push_back({"builtin681", {builtIn.Items().begin(), builtIn.Items().end()}});
  builtIn.Sort();  // as the window shows them before the first click
  inputs.push_back(
      {"builtin681_in_collation_order", {builtIn.Items().begin(), builtIn.Items().end()}});
#else
  std::fputs("without the window's layout reader: no benchmarks on its 681 names\n", stderr);
#endif
  for (std::size_t count : {100'000u, 1'000'000u}) {
    inputs.push_back({"generated" + std::to_string(count),
                      ToItems(vesmarin::testing::GenerateNames(count, 2024))});
  }
  return inputs;
}

// How many comparisons the sort of `input` makes.
long long CountComparisons(const Input& input, vesmarin::TStringListSortCompare compare) {
  TStringList list;
  list.AssignItems(input.items);
  const vesmarin::testing::CountingCompare counted(compare);
  list.CustomSort(counted.Function());
  return counted.Count();
}

void SortBenchmark(benchmark::State& state, const Input& input, Order order) {
  const long long comparisons = CountComparisons(input, order.compare);
  TStringList list;
  list.SetLocale("en_US");
  list.DefaultCollation();  // opened once, outside the timing
  for (auto _ : state) {
    state.PauseTiming();
    list.AssignItems(input.items);
    state.ResumeTiming();
    list.CustomSort(order.compare);
    benchmark::DoNotOptimize(list.Items().data());
  }
  state.counters["comparisons"] = static_cast<double>(comparisons);
  state.counters["per_compare"] =
      benchmark::Counter(static_cast<double>(comparisons) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Prints as usual, and keeps each run's time for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration)
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios(const std::vector<Input>& inputs) const {
    std::printf("\nTime of each sort over the plain byte-comparison sort of the same names:\n");
    for (const Input& input : inputs) {
      const auto plain = times_.find(Name(input, "plain"));
      if (plain == times_.end()) continue;
      for (const char* order : {"natural", "collation"}) {
        const auto run = times_.find(Name(input, order));
        if (run == times_.end()) continue;
        std::printf("  %-30s %-8s %6.2f\n", input.name.c_str(), order, run->second / plain->second);
      }
    }
  }

  static std::string Name(const Input& input, const char* order) {
    return "sort/" + input.name + "/" + order;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Input> inputs = MakeInputs();
  for (const Input& input : inputs) {
    for (const Order& order : kOrders) {
      benchmark::RegisterBenchmark(RatioReporter::Name(input, order.name).c_str(), SortBenchmark,
                                   std::cref(input), order)
          ->Unit(input.items.size() > 1000 ? benchmark::kMillisecond : benchmark::kMicrosecond)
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
