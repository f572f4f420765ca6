/*
 * Builds lists of made-up file names, each shape with its own pattern of ties, repeats, prefixes
 * or digit runs for a sort to work through. A caller turns a spelling into a shape with ParseShape
 * and hands it to MakeNames, which picks the builder. Some builders rework the output of
 * GenerateNames, others assemble names from the word tables below. The random ones draw from a
 * generator seeded by the caller, so the order of the draws decides the names: moving or adding a
 * draw changes the list that a given seed produces.
 */
#include "name_shapes.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "name_generator.h"
#include "random_choice.h"

namespace vesmarin::bench {
namespace {

using testing::GenerateNames;

class Random : public testing::RandomChoice {
 public:
  using RandomChoice::RandomChoice;

  // The first digit may be 0, so a run can itself start with leading zeros.
  std::string Digits(std::size_t length) {
    std::string digits;
    for (std::size_t i = 0; i < length; ++i) digits += static_cast<char>('0' + Below(10));
    return digits;
  }

  std::string Letters(std::size_t length) {
    std::string letters;
    for (std::size_t i = 0; i < length; ++i) letters += static_cast<char>('a' + Below(26));
    return letters;
  }

  // `name` with the case of some ASCII letters flipped: a name that ties with
  // it in the natural order.
  std::string CaseVariant(std::string name) {
    for (char& c : name) {
      // Upper and lower case ASCII letters lie 0x20 apart. The range tests leave digits,
      // punctuation and bytes above 127 alone. Each letter has an even chance, so a name can also
      // come back unchanged.
      if (c >= 'a' && c <= 'z' && Chance(0.5))
        c = static_cast<char>(c - 0x20);
      else if (c >= 'A' && c <= 'Z' && Chance(0.5))
        c = static_cast<char>(c + 0x20);
    }
    return name;
  }
};

constexpr std::array<std::string_view, 6> kExtensions{".jpg", ".png", ".gif",
                                                      ".pdf", ".txt", ".JPG"};
constexpr std::array<std::string_view, 10> kWords{"photo", "scan",   "Report", "holiday", "track",
                                                  "draft", "Letter", "notes",  "Invoice", "summer"};
constexpr std::array<std::string_view, 3> kSeparators{" ", "_", "-"};
// The share of names derived from an earlier name in the same list, used by NoDigits and
// LongDigits.
constexpr double kVariants = 0.15;

// Names that tie only when their bytes are equal, in both orders: ASCII
// letters in lower case, the first number without leading zeros, no repeats.
std::vector<std::string> Distinct(std::size_t count, std::uint64_t seed) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  names.reserve(count);
  // Normalising creates repeats, which are dropped, so each round asks only for the names still
  // missing, under a new seed. If 30 of 1000 repeat, the next round asks for 30.
  for (std::uint64_t round = 0; names.size() < count; ++round) {
    for (std::string& name : GenerateNames(count - names.size(), seed + round, {.variants = 0})) {
      for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
      const std::size_t digit = name.find_first_of("0123456789");
      if (digit != std::string::npos) {
        std::size_t zeros = digit;
        // Stops at the last digit of the run at the latest, so a number made of zeros keeps one:
        // "a007" becomes "a7" and "a000" becomes "a0".
        while (zeros + 1 < name.size() && name[zeros] == '0' && name[zeros + 1] >= '0' &&
               name[zeros + 1] <= '9')
          ++zeros;
        name.erase(digit, zeros - digit);
      }
      if (seen.insert(name).second) names.push_back(std::move(name));
    }
  }
  return names;
}

// Numbers rise in upper case, then fall in lower case. A count of 5 gives IMG_00001, IMG_00002,
// img_00003, img_00002, img_00001, so names from the two halves tie except for case.
std::vector<std::string> OrganPipeCase(std::size_t count) {
  const std::size_t half = count / 2;
  // Wide enough for the largest number, count - half; otherwise the unsigned subtraction in the
  // padding below would wrap around.
  const std::size_t width = std::max<std::size_t>(5, std::to_string(count - half).size());
  const auto numbered = [width](std::string_view head, std::size_t number, std::string_view tail) {
    std::string digits = std::to_string(number);
    digits.insert(0, width - digits.size(), '0');
    return std::string(head) + digits + std::string(tail);
  };
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 1; i <= half; ++i) names.push_back(numbered("IMG_", i, ".JPG"));
  for (std::size_t i = count - half; i >= 1; --i) names.push_back(numbered("img_", i, ".jpg"));
  return names;
}

std::vector<std::string> SharedPrefix(std::size_t count, std::uint64_t seed) {
  // Letters and punctuation only, so the first number stays the name's own.
  constexpr std::string_view kPhrase =
      "Family Archive - scanned photos and letters from the attic, ";
  std::string prefix;
  while (prefix.size() < 200) prefix += kPhrase;
  // The phrase has 60 characters, so the loop stops at 240 and the cut leaves exactly 200, ending
  // inside a word.
  prefix.resize(200);
  std::vector<std::string> names = GenerateNames(count, seed);
  for (std::string& name : names) name.insert(0, prefix);
  return names;
}

std::vector<std::string> NoDigits(std::size_t count, std::uint64_t seed) {
  Random random(seed);
  std::vector<std::string> names;
  names.reserve(count);
  while (names.size() < count) {
    // The first name has nothing to vary, so the empty test must come before the draw.
    if (!names.empty() && random.Chance(kVariants)) {
      names.push_back(random.CaseVariant(names[random.Below(names.size())]));
      continue;
    }
    std::string name(random.Pick(kWords));
    name += random.Pick(kSeparators);
    name += random.Letters(3 + random.Below(8));
    if (random.Chance(0.4)) {
      name += random.Pick(kSeparators);
      name += random.Pick(kWords);
    }
    name += random.Pick(kExtensions);
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> LongDigits(std::size_t count, std::uint64_t seed) {
  Random random(seed);
  std::vector<std::string> names;
  names.reserve(count);
  while (names.size() < count) {
    if (!names.empty() && random.Chance(kVariants)) {
      std::string name = names[random.Below(names.size())];
      if (random.Chance(0.5)) {
        name = random.CaseVariant(std::move(name));
      } else {
        // Adds 1 to 8 zeros to the first number, as in "scan_7" to "scan_0007". A digit is always
        // found, because fresh names all contain a number and variants keep it.
        name.insert(name.find_first_of("0123456789"), 1 + random.Below(8), '0');
      }
      names.push_back(std::move(name));
      continue;
    }
    // Many leading zeros on the first number, a long run after it, or both.
    const std::size_t kind = random.Below(3);
    std::string name(random.Pick(kWords));
    name += random.Pick(kSeparators);
    // Kind 0 has only the leading zeros, kind 1 only the long run, kind 2 both. The zeros number
    // 10 to 60, the later run 20 to 60 digits.
    if (kind != 1) name += std::string(10 + random.Below(51), '0');
    name += std::to_string(random.Below(kind == 1 ? 1000 : 100000));
    if (kind != 0) {
      name += random.Pick(kSeparators);
      name += random.Digits(20 + random.Below(41));
    }
    name += random.Pick(kExtensions);
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> FewDistinct(std::size_t count, std::uint64_t seed) {
  constexpr std::size_t kDistinctNames = 50;
  std::vector<std::string> pool;
  // Draws 200 names to find 50 different ones; with more repeats than that allows, the pool is
  // simply smaller.
  for (std::string& name : GenerateNames(4 * kDistinctNames, seed)) {
    if (pool.size() < kDistinctNames && std::find(pool.begin(), pool.end(), name) == pool.end())
      pool.push_back(std::move(name));
  }
  Random random(seed);
  std::vector<std::string> names;
  names.reserve(count);
  while (names.size() < count) names.push_back(pool[random.Below(pool.size())]);
  return names;
}

}  // namespace

// The spelling must match exactly, including case; anything else gives an empty optional. A new
// shape needs an entry here and a case in MakeNames.
std::optional<Shape> ParseShape(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, Shape>, 8> kShapes{{
      {"realistic", Shape::kRealistic},
      {"distinct", Shape::kDistinct},
      {"organ-pipe-case", Shape::kOrganPipeCase},
      {"equal", Shape::kEqual},
      {"shared-prefix", Shape::kSharedPrefix},
      {"no-digits", Shape::kNoDigits},
      {"long-digits", Shape::kLongDigits},
      {"few-distinct", Shape::kFewDistinct},
  }};
  for (const auto& [spelling, shape] : kShapes)
    if (spelling == name) return shape;
  return std::nullopt;
}

// The organ-pipe and equal shapes ignore the seed and depend on the count alone.
std::vector<std::string> MakeNames(Shape shape, std::size_t count, std::uint64_t seed) {
  switch (shape) {
    case Shape::kRealistic:
      return GenerateNames(count, seed);
    case Shape::kDistinct:
      return Distinct(count, seed);
    case Shape::kOrganPipeCase:
      return OrganPipeCase(count);
    case Shape::kEqual:
      return std::vector<std::string>(count, "IMG_20230704_1532.jpg");
    case Shape::kSharedPrefix:
      return SharedPrefix(count, seed);
    case Shape::kNoDigits:
      return NoDigits(count, seed);
    case Shape::kLongDigits:
      return LongDigits(count, seed);
    case Shape::kFewDistinct:
      return FewDistinct(count, seed);
  }
  // Reached only by a value that matches no case, which yields an empty list.
  return {};
}

}  // namespace vesmarin::bench
