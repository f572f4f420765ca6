// Generated file names for tests and benchmarks: realistic, reproducible from
// a seed, with many names that tie in the natural or the collation order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesmarin::testing {

struct NameMix {
  // Share of names (0-1) with a byte above 0x7F (UTF-8 letters).
  double nonAscii = 0.05;
  // Share of names that repeat an earlier name with another letter case or
  // other leading zeros, so that they tie in the natural order.
  double variants = 0.15;
};

// `count` file-like names: camera names (IMG_20230704_1532.jpg), "photo 12
// (3).png", A10B.gif, report-2023-07-01.pdf and the like, in mixed case, with
// leading zeros and several digit runs. Every first digit run fits a signed
// 32-bit integer. The same seed gives the same names.
std::vector<std::string> GenerateNames(std::size_t count, std::uint64_t seed,
                                       const NameMix& mix = {});

// The names joined with LF after each.
std::string JoinLines(const std::vector<std::string>& names, const char* lineEnd = "\n");

}  // namespace vesmarin::testing
