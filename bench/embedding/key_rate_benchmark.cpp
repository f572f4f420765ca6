// Sort keys made through the C interface (libvesmarin), names a second, on
// 1 to 15 threads: each thread keys its own share of the names into a buffer
// of its own, as a loader filling a key column would. The list holds 10^6
// realistic names (64 MiB with their strings) for the natural order, whose
// shares fit a core's caches from 8 threads on, and 4 x 10^6 (NaturalKeysLarge),
// whose shares never do.
//   build/default/bench/key_rate_benchmark
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "name_generator.h"
#include "vesmarin/vesmarin.h"

namespace {

const std::vector<std::string>& Names(std::size_t count = 1000000) {
  static const std::vector<std::string> names = vesmarin::testing::GenerateNames(1000000, 19);
  static const std::vector<std::string> large = vesmarin::testing::GenerateNames(4000000, 19);
  return count == names.size() ? names : large;
}

void KeyShare(benchmark::State& state, vesmarin_order* order, std::size_t count = 1000000) {
  const std::vector<std::string>& names = Names(count);
  const auto threads = static_cast<std::size_t>(state.threads());
  const auto thread = static_cast<std::size_t>(state.thread_index());
  const std::size_t begin = names.size() * thread / threads;
  const std::size_t end = names.size() * (thread + 1) / threads;
  std::vector<unsigned char> key(4096);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t k = begin; k < end; ++k) {
      std::size_t length = 0;
      if (vesmarin_key(order, names[k].data(), names[k].size(), key.data(), key.size(), &length,
                       nullptr) != VESMARIN_OK) {
        state.SkipWithError("vesmarin_key failed");
        return;
      }
      bytes += length;
    }
    benchmark::DoNotOptimize(key.data());
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(end - begin));
}

void NaturalKeys(benchmark::State& state) {
  static vesmarin_order* const order = vesmarin_natural_order(0, nullptr);
  KeyShare(state, order);
}

void NaturalKeysLarge(benchmark::State& state) {
  static vesmarin_order* const order = vesmarin_natural_order(0, nullptr);
  KeyShare(state, order, 4000000);
}

// A collation order serves one thread at a time: each thread keys with a
// clone of its own.
void CollationKeys(benchmark::State& state) {
  static vesmarin_order* const shared = vesmarin_collation_order("en_US", 0, nullptr);
  vesmarin_order* order = vesmarin_order_clone(shared, nullptr);
  KeyShare(state, order);
  vesmarin_order_free(order);
}

}  // namespace

BENCHMARK(NaturalKeys)
    ->ThreadRange(1, 8)
    ->Threads(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(NaturalKeysLarge)
    ->ThreadRange(1, 8)
    ->Threads(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CollationKeys)
    ->ThreadRange(1, 8)
    ->Threads(15)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
