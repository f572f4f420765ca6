// The natural key made from a name in pieces against the key of the whole
// name, and the number check against NaturalNumberFits.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vesmarin/external/streamed_natural_key.h"
#include "vesmarin/sort_key.h"

namespace vesmarin::external {
namespace {

// Goes through the name twice: the scan must see all of it and be finished before the writer is
// built from it, and the writer then needs the same bytes again. The piece size must not be zero,
// or the loops would not advance. An empty name makes no Add call, so both Finish calls must cope
// alone.
std::string StreamedKey(std::string_view name, std::size_t piece, bool& fits) {
  NaturalKeyScan scan;
  for (std::size_t k = 0; k < name.size(); k += piece) scan.Add(name.substr(k, piece));
  scan.Finish();
  fits = scan.NumberFits();
  NaturalKeyWriter writer(scan);
  std::string key;
  for (std::size_t k = 0; k < name.size(); k += piece) writer.Add(name.substr(k, piece), key);
  writer.Finish(key);
  return key;
}

TEST(StreamedNaturalKey, MatchesTheKeyOfTheWholeName) {
  const std::string many(300, '7');
  const std::string names[] = {"",
                               "a",
                               "abc",
                               "7",
                               "0",
                               "000",
                               "a0b",
                               "a000b1",
                               "A10.gif",
                               "a01.GIF",
                               "x123",
                               "x1234y",
                               "12345z",
                               "2147483647",
                               "2147483648",
                               "02147483648x",
                               "99999999999",
                               "1000000000",
                               std::string("n\0\1\xfe\xff"
                                           "5\xfe",
                                           7),
                               "img" + many + ".png",
                               "lead" + std::string(70, '0') + "9tail",
                               many};
  for (const std::string& name : names) {
    // Small pieces split digit runs and runs of zeros at many places. The 70 zeros after "lead"
    // outlast even a 64-byte piece, while 1000 takes each name whole.
    for (const std::size_t piece : {1u, 2u, 3u, 7u, 64u, 1000u}) {
      bool fits = false;
      // This call also sets fits, so it has to stay ahead of the check below.
      EXPECT_EQ(StreamedKey(name, piece, fits), NaturalSortKey(name)) << name << " / " << piece;
      EXPECT_EQ(fits, NaturalNumberFits(name)) << name << " / " << piece;
    }
  }
}

}  // namespace
}  // namespace vesmarin::external
