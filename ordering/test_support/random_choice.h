// Reproducible random choices for generated names: the same seed gives the
// same choices on every machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>

namespace vesmarin::testing {

class RandomChoice {
 public:
  explicit RandomChoice(std::uint64_t seed) : engine_(seed) {}

  // A number from 0 to bound - 1.
  std::size_t Below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(engine_);
  }
  // True in about `share` of the calls.
  bool Chance(double share) {
    return std::uniform_real_distribution<double>(0, 1)(engine_) < share;
  }

  template <std::size_t N>
  std::string_view Pick(const std::array<std::string_view, N>& choices) {
    return choices[Below(N)];
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace vesmarin::testing
