// Name lists of particular shapes for the input-shape table of
// bench/peers/compare.sh. Each is reproducible from its seed. The sorted,
// reverse-sorted and byte-identical organ-pipe lists are made by the script,
// which sorts `kDistinct` or `kRealistic` in the order it measures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesmarin::bench {

enum class Shape {
  kRealistic,      // GenerateNames: camera names, words and numbers, 15 % ties
  kDistinct,       // realistic names of which no two tie unless byte-identical
  kOrganPipeCase,  // IMG_00001.JPG ascending, then img_00001.jpg descending
  kEqual,          // one name, COUNT times
  kSharedPrefix,   // realistic names, each after the same 200-byte prefix
  kNoDigits,       // words and letters only
  kLongDigits,     // many leading zeros, and long digit runs after the first number
  kFewDistinct,    // 50 distinct realistic names, picked at random COUNT times
};

// The shape called `name` ("realistic", "distinct", "organ-pipe-case",
// "equal", "shared-prefix", "no-digits", "long-digits", "few-distinct").
std::optional<Shape> ParseShape(std::string_view name);

std::vector<std::string> MakeNames(Shape shape, std::size_t count, std::uint64_t seed);

}  // namespace vesmarin::bench
