// The sort keys: the natural order's format-1 bytes pinned on a table worked
// out by hand from docs/sort-key.md, and, for both orders, key order equal to
// the comparison over the fuzz corpus, the generated name shapes and the
// window's sample names.
#include "vesmarin/sort_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "escaped.h"
#include "expect_error.h"
#include "name_shapes.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"
#ifdef VESMARIN_HAVE_LAYOUT_TEXT
#include "layout_text.h"
#endif

namespace vesmarin {
namespace {

using testing::Escaped;

// Writes each byte as two upper-case hex digits with one space between bytes, the form the hex
// column of kPinned uses, so a failing key can be read against the table.
std::string Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    // A plain char may be signed, so a byte such as 0xC3 could be negative and byte >> 4 would
    // index before kHex. As an unsigned char it gives 12 and 3, written "C3".
    const auto byte = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t k = 0; k < times; ++k) out += piece;
  return out;
}

// memcmp promises only the sign of its result. Reducing it to -1, 0 or 1 lets the tests compare
// key order and name order with plain equality.
int Sign(int value) {
  return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// memcmp over the shorter length, then the shorter first.
int CompareKeyBytes(std::string_view a, std::string_view b) {
  // memcmp compares bytes as unsigned values, so 0xFF ranks above 0x41 even where char is signed.
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (order != 0) return Sign(order);
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The name is a std::string so that it can hold zero bytes; those entries pass their length
// explicitly.
struct PinnedKey {
  std::string name;
  std::string hex;
};

// text(prefix) 00 | count | digits two a byte | text(suffix), by hand.
const PinnedKey kPinned[] = {
    {"", "00 00"},
    {"ABC", "41 42 43 00 00"},
    {"abc0", "41 42 43 00 00"},
    {"ABC000", "41 42 43 00 00"},
    {"abc0x", "41 42 43 00 00 58"},
    {"ABC1", "41 42 43 00 01 10"},
    {"abc007.gif", "41 42 43 00 01 70 2E 47 49 46"},
    {"ABCD", "41 42 43 44 00 00"},
    {"A2.gif", "41 00 01 20 2E 47 49 46"},
    {"A10.gif", "41 00 02 10 2E 47 49 46"},
    {"A1.10", "41 00 01 10 2E 31 30"},
    {"_a", "5F 41 00 00"},
    {"7", "00 01 70"},
    {"0", "00 00"},
    {"x2147483647", "58 00 0A 21 47 48 36 47"},
    {"x2147483648", "58 00 0A 21 47 48 36 48"},
    {"y12345678901", "59 00 0B 12 34 56 78 90 10"},
    {std::string("a\0b", 3), "41 01 01 42 00 00"},
    {"a\x01", "41 01 02 00 00"},
    {"a\x02", "41 02 00 00"},
    {"\xfd", "FD 00 00"},
    {"\xfe", "FE FE 00 00"},
    {"\xff", "FE FF 00 00"},
    {std::string("A1\0", 3), "41 00 01 10 01 01"},
    {"A1\x01\xff", "41 00 01 10 01 02 FE FF"},
    {"\xc3\x84rger", "C3 84 52 47 45 52 00 00"},
    {"a" + Repeat("9", 239), "41 00 EF " + Repeat("99 ", 119) + "90"},
    {"a" + Repeat("1", 240), "41 00 F0 F0 " + Repeat("11 ", 119) + "11"},
    {"a00" + Repeat("5", 300) + "z", "41 00 F1 01 2C " + Repeat("55 ", 150) + "5A"},
};

// Take "abc007.gif": the prefix is upper-cased to 41 42 43, 00 ends it, the leading zeros are
// dropped so the count is 01, the single digit 7 is padded to 70, and the suffix follows as text.
// In the text pieces 00 becomes 01 01, 01 becomes 01 02, FE becomes FE FE and FF becomes FE FF.
// The count takes one byte up to 239 digits (EF); the table has F0 F0 for 240 and F1 01 2C for
// 300.
TEST(NaturalSortKeyTest, FormatOneBytes) {
  for (const PinnedKey& pinned : kPinned) {
    EXPECT_EQ(Hex(NaturalSortKey(pinned.name)), pinned.hex) << Escaped(pinned.name);
  }
}

// Neighbours that differ in one of the pieces or in an escaped byte, each
// pair in both directions.
TEST(NaturalSortKeyTest, NeighboursRankAsTheComparison) {
  for (const PinnedKey& a : kPinned) {
    for (const PinnedKey& b : kPinned) {
      // Names that tie, such as "abc0" and "ABC000", must give identical keys and so 0 on both
      // sides. The table's numbers run to 300 digits, hence kAnyLength.
      EXPECT_EQ(CompareKeyBytes(NaturalSortKey(a.name), NaturalSortKey(b.name)),
                CompareNames(a.name, b.name, NumberLimit::kAnyLength))
          << Escaped(a.name) << " vs " << Escaped(b.name);
    }
  }
}

// With too little room the call must still return the full key length, so a caller can learn the
// size it needs, and must leave the bytes beyond its room alone.
TEST(NaturalSortKeyTest, WritesOnlyWhatFits) {
  static constexpr char kName[] =
      "Img\0\xff"
      "0042.JPG";
  // The explicit length keeps the zero byte inside the name and drops only the literal's own
  // terminator. The literal is in two pieces because "\xff0042" would be read as one long hex
  // escape.
  const std::string name(kName, sizeof kName - 1);
  const std::string whole = NaturalSortKey(name);
  // The bound is worked out from the name's length alone. Here 13 bytes of name become 14 of key:
  // two escapes add a byte each, while the separator, count and packed digits take four bytes for
  // 0042.
  ASSERT_LE(whole.size(), NaturalSortKeyBound(name.size()));
  for (std::size_t room = 0; room <= whole.size() + 1; ++room) {
    // 0xAA does not occur in this key, so any stray write shows up. The buffer is two bytes longer
    // than the key, which leaves untouched bytes to check even at the largest room.
    std::vector<std::uint8_t> out(whole.size() + 2, 0xAA);
    EXPECT_EQ(NaturalSortKey(name, out.data(), room), whole.size()) << room;
    if (room >= whole.size()) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), whole.size()), whole);
    }
    // Nothing past the room, nor past the key, is touched.
    for (std::size_t k = std::min(room, whole.size()); k < out.size(); ++k) {
      EXPECT_EQ(out[k], 0xAA) << "room " << room << " byte " << k;
    }
  }
}

TEST(NaturalSortKeyTest, StrictNumberCheckIsApart) {
  // Only the first number is checked, so the long one in "a1b99999999999" passes. Leading zeros do
  // not count towards the size, and 2147483647 is the largest value accepted.
  for (const char* fits : {"", "abc", "x2147483647", "x0002147483647y", "a1b99999999999"}) {
    EXPECT_NO_THROW(CheckNaturalNumber(fits)) << fits;
  }
  // The message quotes the digits alone, without the text around them, and keeps leading zeros, as
  // the second case shows.
  EXPECT_TRUE(testing::ThrowsWithMessage<EConvertError>(
      [] { CheckNaturalNumber("x2147483648.gif"); }, "'2147483648' is not a valid integer value"));
  EXPECT_TRUE(
      testing::ThrowsWithMessage<EConvertError>([] { CheckNaturalNumber("a00099999999999"); },
                                                "'00099999999999' is not a valid integer value"));
}

// ---- Key order against the comparison, on many names ----

std::vector<std::string> CorpusNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(VESMARIN_FUZZ_CORPUS)) {
    if (!entry.is_regular_file()) continue;
    // Binary mode keeps the corpus bytes as they are; text mode on Windows would turn CR LF into
    // LF.
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    names.push_back(text);
    // Each file counts as one name and is also split at newlines and, separately, at zero bytes. A
    // file holding "a\nb" gives the whole text, "a", "b", and the whole text again because it has
    // no zero byte.
    for (const char separator : {'\n', '\0'}) {
      std::size_t start = 0;
      for (std::size_t end; (end = text.find(separator, start)) != std::string::npos;
           start = end + 1) {
        names.push_back(text.substr(start, end - start));
      }
      // The piece after the last separator has no end of its own; it is kept even when empty, so
      // blank names are covered too.
      names.push_back(text.substr(start));
    }
  }
  return names;
}

// Names are compared only within their group. The index appears in failure messages: 0 is the
// corpus, 1 to 8 are the shapes in the order listed, and 9 is the window's names where they are
// built in.
std::vector<std::vector<std::string>> NameGroups() {
  std::vector<std::vector<std::string>> groups;
  groups.push_back(CorpusNames());
  for (const char* shape : {"realistic", "distinct", "organ-pipe-case", "equal", "shared-prefix",
                            "no-digits", "long-digits", "few-distinct"}) {
    groups.push_back(bench::MakeNames(*bench::ParseShape(shape), 300, 19));
  }
#ifdef VESMARIN_HAVE_LAYOUT_TEXT
  // The window's 681 names, where the window is built.
  std::vector<std::string> builtin;
  const std::string text = app::BuiltInNamesText();
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    // A last line without a newline makes find return npos, which min turns into the end of the
    // text. The loop then stops, since start passes the size.
    end = std::min(text.find('\n', start), text.size());
    builtin.push_back(text.substr(start, end - start));
  }
  groups.push_back(builtin);
#endif
  return groups;
}

// Makes one key per name, then checks every ordered pair, including a name with itself. The
// compare argument must return exactly -1, 0 or 1, because its result is tested for equality with
// the key order. The work grows with the square of the group's size.
template <class Key, class Compare>
void ExpectKeysRankAsCompare(const std::vector<std::string>& names, const Key& key,
                             const Compare& compare, const std::string& label) {
  std::vector<std::string> keys;
  keys.reserve(names.size());
  for (const std::string& name : names) keys.push_back(key(name));
  int failures = 0;
  for (std::size_t i = 0; i < names.size() && failures < 10; ++i) {
    for (std::size_t j = 0; j < names.size(); ++j) {
      const int byKey = CompareKeyBytes(keys[i], keys[j]);
      const int byCompare = compare(names[i], names[j]);
      // The count goes up only on a mismatch. After ten reports the current row runs on silently
      // and the outer loop then ends, so one broken rule does not flood the log.
      if (byKey != byCompare && ++failures <= 10) {
        ADD_FAILURE() << label << ": key " << byKey << ", comparison " << byCompare << " for \""
                      << Escaped(names[i]) << "\" vs \"" << Escaped(names[j]) << "\"";
      }
    }
  }
}

TEST(SortKeyPropertyTest, NaturalKeysRankAsCompareNames) {
  const auto groups = NameGroups();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    ExpectKeysRankAsCompare(
        groups[g], [](const std::string& name) { return NaturalSortKey(name); },
        [](const std::string& a, const std::string& b) {
          return CompareNames(a, b, NumberLimit::kAnyLength);
        },
        "group " + std::to_string(g));
  }
}

TEST(SortKeyPropertyTest, CollationKeysRankAsTheCollation) {
  const auto groups = NameGroups();
  for (const char* locale : {"", "en_US", "sv_SE", "de_DE"}) {
    for (const bool caseSensitive : {false, true}) {
      const auto collation = MakeCollation(locale, caseSensitive);
      for (std::size_t g = 0; g < groups.size(); ++g) {
        // Keys and comparison come from the same collation object; keys made by different
        // collations do not rank against each other.
        ExpectKeysRankAsCompare(
            groups[g], [&](const std::string& name) { return CollationSortKey(*collation, name); },
            [&](const std::string& a, const std::string& b) { return collation->Compare(a, b); },
            std::string("locale \"") + locale + (caseSensitive ? "\", case-sensitive" : "\"") +
                ", group " + std::to_string(g));
      }
    }
  }
}

TEST(CollationSortKeyTest, KeyEndsWithItsOnlyZeroByte) {
  const auto collation = MakeCollation("en_US", false);
  for (const std::string& name : {std::string(), std::string("Img_0042.JPG"),
                                  std::string(5000, 'x'), std::string("a\0b", 3)}) {
    const std::string key = CollationSortKey(*collation, name);
    // This has to come first: for an empty key, size() - 1 wraps round to npos, which is also what
    // find returns, and the next check would pass.
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(key.find('\0'), key.size() - 1) << Escaped(name);
  }
  // Letter case does not count in the tool's collation.
  EXPECT_EQ(CollationSortKey(*collation, "ABC.gif"), CollationSortKey(*collation, "abc.GIF"));
}

TEST(CollationSortKeyTest, VersionNamesTheCollator) {
  // Sort keys depend on the collator that made them, so the version has to identify it. Calling
  // rfind with position 0 tests for a prefix.
  const std::string version = MakeCollation("sv_SE", false)->Version();
#ifdef _WIN32
  EXPECT_EQ(version.rfind("Windows NLS ", 0), 0u) << version;
#else
  EXPECT_EQ(version.rfind("ICU ", 0), 0u) << version;
  EXPECT_NE(version.find(", collator "), std::string::npos) << version;
#endif
}

}  // namespace
}  // namespace vesmarin
