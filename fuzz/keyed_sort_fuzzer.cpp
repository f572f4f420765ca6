// Lines sorted by keys, any text and any key: the first input line is a -k
// definition (and, after a space, a -t byte), parsed as the tool parses it;
// the other lines are sorted by it. A definition the parser refuses ends the
// run; one it takes gives keys within their line, an order equal to the
// list's quicksort on the whole comparison, or with stable to a stable sort
// on the keys, in the natural order with numbers of any length (where lines
// of the same bytes tie, either may come first), and byte keys of the lines
// that rank as the two comparisons.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "cli_errors.h"
#include "fuzz_check.h"
#include "key_definition.h"
#include "quicksort.h"
#include "vesmarin/keyed_sort.h"
#include "vesmarin/line_keys.h"

namespace vesmarin::fuzz {
namespace {

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

void CheckKeyedSort(std::string_view text) {
  const std::size_t firstEnd = std::min(text.find('\n'), text.size());
  const std::string_view definition = text.substr(0, firstEnd);
  const std::size_t space = definition.find(' ');
  cli::KeyDefinition parsed;
  FieldSplit split;
  try {
    parsed = cli::ParseKeyDefinition(definition.substr(0, space));
    if (space != std::string_view::npos) {
      split.separator = cli::ParseSeparator(definition.substr(space + 1));
    }
  } catch (const cli::UsageError&) {
    return;
  }
  const std::vector<std::string_view> lines =
      LinesOf(text.substr(std::min(firstEnd + 1, text.size())));
  for (const std::string_view line : lines) {
    const std::string_view key = KeyText(line, parsed.key, split);
    Check(key.empty() ||
              (key.data() >= line.data() && key.data() + key.size() <= line.data() + line.size()),
          "a key outside its line \"" + Escaped(line) + "\"");
  }
  const KeyedOrder keyed({parsed.key}, split, nullptr, NumberLimit::kAnyLength);
  std::vector<std::uint32_t> at(lines.size());
  std::iota(at.begin(), at.end(), 0u);
  detail::QuickSort(
      0, static_cast<int>(lines.size()) - 1,
      [&](int i, int pivot) {
        return keyed.CompareLines(lines[at[static_cast<std::size_t>(i)]],
                                  lines[at[static_cast<std::size_t>(pivot)]]);
      },
      [&](int i, int j) {
        std::swap(at[static_cast<std::size_t>(i)], at[static_cast<std::size_t>(j)]);
      });
  // Lines of the same bytes may stand in either order.
  const std::vector<std::uint32_t> order = keyed.SortOrder(lines, {1, false});
  Check(order.size() == at.size() &&
            std::equal(order.begin(), order.end(), at.begin(),
                       [&](std::uint32_t a, std::uint32_t b) { return lines[a] == lines[b]; }),
        "the keyed order differs from the quicksort's for \"" + Escaped(definition) + "\"");
  // The byte keys of the first lines, pair by pair.
  const std::size_t keyedLines = std::min<std::size_t>(lines.size(), 64);
  for (const bool lastResort : {true, false}) {
    std::vector<std::string> keys(keyedLines);
    for (std::size_t k = 0; k < keyedLines; ++k) keyed.LineSortKey(lines[k], lastResort, keys[k]);
    for (std::size_t a = 0; a < keyedLines; ++a) {
      for (std::size_t b = 0; b < keyedLines; ++b) {
        const int byKeys = keys[a].compare(keys[b]);
        const int expected = lastResort ? keyed.CompareLines(lines[a], lines[b])
                                        : keyed.CompareKeys(lines[a], lines[b]);
        Check((byKeys > 0) - (byKeys < 0) == (expected > 0) - (expected < 0),
              "the byte keys of \"" + Escaped(lines[a]) + "\" and \"" + Escaped(lines[b]) +
                  "\" rank otherwise than the comparison for \"" + Escaped(definition) + "\"");
      }
    }
  }
  std::iota(at.begin(), at.end(), 0u);
  std::stable_sort(at.begin(), at.end(), [&](std::uint32_t a, std::uint32_t b) {
    return keyed.CompareKeys(lines[a], lines[b]) < 0;
  });
  Check(keyed.SortOrder(lines, {1, true}) == at,
        "the stable keyed order differs from a stable sort for \"" + Escaped(definition) + "\"");
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vesmarin::fuzz::CheckKeyedSort(
      std::string_view(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4096)));
  return 0;
}
