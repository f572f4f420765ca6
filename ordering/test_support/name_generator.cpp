/*
 * Builds file-like names from random draws and joins them into text. GenerateNames makes each
 * entry either fresh, from one of six patterns, or as a respelling of an entry already in the
 * list, so ties form within the list itself. Both kinds draw from the same engine, so adding or
 * removing one draw changes the names that follow it.
 */
#include "name_generator.h"

#include <array>
#include <string_view>

#include "random_choice.h"

namespace vesmarin::testing {
namespace {

class Generator : public RandomChoice {
 public:
  using RandomChoice::RandomChoice;

  // The largest value is included, hence the + 1 for Below. The width is a minimum: Number(12, 2)
  // drawing 7 gives "07", while a longer number is never cut.
  std::string Number(std::size_t maxValue, int width = 0) {
    std::string digits = std::to_string(Below(maxValue + 1));
    while (static_cast<int>(digits.size()) < width) digits.insert(0, 1, '0');
    return digits;
  }

  std::string Name(double nonAscii) {
    static constexpr std::array<std::string_view, 6> kExtensions{".jpg", ".png", ".gif",
                                                                 ".pdf", ".txt", ".JPG"};
    static constexpr std::array<std::string_view, 6> kWords{"photo",   "scan",  "Report",
                                                            "holiday", "track", "draft"};
    static constexpr std::array<std::string_view, 5> kForeign{"café", "Ärger", "naïve", "Øresund",
                                                              "résumé"};
    std::string name;
    switch (Below(6)) {
      case 0:  // IMG_20230704_1532.jpg
        // Only the shape is that of a date: month and day may come out as 00 and the time as 1275.
        // The first digit run has eight digits, 20251228 at most, so it fits a signed 32-bit
        // integer.
        name = std::string(Pick(std::array<std::string_view, 3>{"IMG_", "img_", "DSC"})) + "20" +
               Number(25, 2) + Number(12, 2) + Number(28, 2) + "_" + Number(2359, 4);
        break;
      case 1:  // photo 12 (3).png
        name = std::string(Pick(kWords)) + " " + Number(200) +
               (Chance(0.5) ? " (" + Number(9) + ")" : "");
        break;
      case 2:  // A10B.gif
        name = std::string(1, "Aa"[Below(2)]) + Number(500) +
               (Chance(0.6) ? std::string(1, static_cast<char>('A' + Below(13))) : "");
        break;
      case 3:  // report-2023-07-01.pdf
        name = std::string(Pick(kWords)) + "-20" + Number(25, 2) + "-" + Number(12, 2) + "-" +
               Number(28, 2);
        break;
      case 4:  // track007, chapter 2.10
        // The width is drawn from 0 to 3, so the value 7 can appear as 7, 07 or 007.
        name =
            std::string(Pick(kWords)) + Number(999, static_cast<int>(Below(4))) + "." + Number(20);
        break;
      default:  // a name without digits
        name = std::string(Pick(kWords)) + "_" + std::string(Pick(kWords));
        break;
    }
    // The prefix contains no digits, so the name's first digit run stays as it was.
    if (Chance(nonAscii)) name.insert(0, std::string(Pick(kForeign)) + " ");
    return name + std::string(Pick(kExtensions));
  }

  // Another spelling of `name` that ties with it in the natural order: letters
  // in other case, or the first number with more leading zeros.
  std::string Variant(std::string name) {
    if (Chance(0.5)) {
      for (char& c : name) {
        // Only ASCII letters change, so the bytes of UTF-8 letters stay intact. If no letter is
        // picked, the name comes back as an exact duplicate.
        if (c >= 'a' && c <= 'z' && Chance(0.5))
          c = static_cast<char>(c - 0x20);
        else if (c >= 'A' && c <= 'Z' && Chance(0.5))
          c = static_cast<char>(c + 0x20);
      }
    } else {
      const std::size_t digit = name.find_first_of("0123456789");
      // Zeros in front of the first digit leave the number's value alone: "scan 12" becomes "scan
      // 012" or "scan 0012". A name without digits is returned unchanged.
      if (digit != std::string::npos) name.insert(digit, 1 + Below(2), '0');
    }
    return name;
  }
};

}  // namespace

std::vector<std::string> GenerateNames(std::size_t count, std::uint64_t seed, const NameMix& mix) {
  Generator generator(seed);
  std::vector<std::string> names;
  names.reserve(count);
  while (names.size() < count) {
    // The emptiness test must come first, since Below(0) has no valid range. The entry picked may
    // itself be a variant, so respellings can build on one another.
    if (!names.empty() && generator.Chance(mix.variants)) {
      names.push_back(generator.Variant(names[generator.Below(names.size())]));
    } else {
      names.push_back(generator.Name(mix.nonAscii));
    }
  }
  return names;
}

std::string JoinLines(const std::vector<std::string>& names, const char* lineEnd) {
  const std::string_view end(lineEnd);
  std::size_t length = 0;
  // The length is summed beforehand so that the text is allocated once. The line end also follows
  // the last name.
  for (const std::string& name : names) length += name.size() + end.size();
  std::string text;
  text.reserve(length);
  for (const std::string& name : names) {
    text += name;
    text += end;
  }
  return text;
}

}  // namespace vesmarin::testing
