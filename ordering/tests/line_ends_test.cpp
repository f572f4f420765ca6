// The line scanner: hand cases for what ends a line and what a NUL does, and
// long texts against a reading of the rule one byte at a time, with the line
// ends at every offset within the scanner's eight-byte words.
#include "vesmarin/line_ends.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vesmarin {
namespace {

using namespace std::string_literals;

// A line as the scanner reports it: its bytes, then "|" when a line end
// follows it.
std::vector<std::string> Lines(std::string_view text, NulRule nul) {
  std::vector<std::string> lines;
  ForEachLine(text, nul, [&](std::size_t begin, std::size_t end, bool ended) {
    lines.push_back(std::string(text.substr(begin, end - begin)) + (ended ? "|" : ""));
  });
  return lines;
}

struct LineCase {
  std::string text;
  NulRule nul;
  std::vector<std::string> lines;
};

TEST(LineEndsTest, HandCases) {
  const LineCase cases[] = {
      {"", NulRule::kInLine, {}},
      {"a", NulRule::kInLine, {"a"}},
      {"a\n", NulRule::kInLine, {"a|"}},
      {"a\r\nb", NulRule::kInLine, {"a|", "b"}},
      {"a\rb\r", NulRule::kInLine, {"a|", "b|"}},
      {"\n\r\r\n\n", NulRule::kInLine, {"|", "|", "|", "|"}},
      {"\n\r", NulRule::kInLine, {"|", "|"}},
      // The bytes around the line ends, and those that share their high bits.
      {"\t\x0b\x0c\x0e\x8a\x8d\n"s, NulRule::kInLine, {"\t\x0b\x0c\x0e\x8a\x8d|"}},
      // Ends within, at the edge of and across the eight-byte words.
      {"1234567\r\n89", NulRule::kInLine, {"1234567|", "89"}},
      {"12345678\r\n9", NulRule::kInLine, {"12345678|", "9"}},
      {"abcdefghijklmno\rp", NulRule::kInLine, {"abcdefghijklmno|", "p"}},
      {"abcdefghijklmnopqrstuvwxyz", NulRule::kInLine, {"abcdefghijklmnopqrstuvwxyz"}},
      // NUL: a byte of its line, or the end of the text.
      {"a\0b\nc"s, NulRule::kInLine, {"a\0b|"s, "c"}},
      {"a\0b\nc"s, NulRule::kEndsText, {"a"}},
      {"a\r\n\0b"s, NulRule::kEndsText, {"a|"}},
      {"a\r\0\nb"s, NulRule::kEndsText, {"a|"}},
      {"\0a"s, NulRule::kEndsText, {}},
      {"", NulRule::kEndsText, {}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Lines(c.text, c.nul), c.lines) << ::testing::PrintToString(c.text);
  }
}

// The rule byte by byte: CR LF, CR or LF ends a line.
std::vector<std::string> ReferenceLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\r' && text[k] != '\n') {
      line += text[k];
      continue;
    }
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
    lines.push_back(line + "|");
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(LineEndsTest, LongTextsAsTheRuleReadsThem) {
  // Mostly plain bytes, with line ends and the bytes near them in value.
  const std::string alphabet = "ab\r\n\t\x0b\x0c\x0e\x8a\x8d\xff\x01"s;
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const std::size_t size = random() % 300;
    for (std::size_t k = 0; k < size; ++k) {
      const unsigned pick = random() % 64;
      text += pick < alphabet.size() ? alphabet[pick] : static_cast<char>('c' + pick % 20);
    }
    ASSERT_EQ(Lines(text, NulRule::kInLine), ReferenceLines(text))
        << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace vesmarin
