// Keys within lines: the text a key picks, the ranks of names that stand in
// for them, lines sorted by keys against the plain sorts they must equal (the
// list's quicksort on the whole comparison, or a stable sort on the keys),
// and the byte keys of whole lines against the comparisons.
#include "vesmarin/keyed_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "escaped.h"
#include "expect_error.h"
#include "name_generator.h"
#include "quicksort.h"
#include "test_labels.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/line_keys.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"

namespace vesmarin {
namespace {

using namespace std::string_literals;

KeyBound At(std::size_t field, std::size_t character, bool skipBlanks = false) {
  return {field, character, skipBlanks};
}

LineKey Key(KeyBound start, KeyBound end, bool reverse = false) {
  return {start, end, reverse};
}
LineKey ToTheEnd(KeyBound start) {
  return {start, std::nullopt, false};
}
LineKey NumberKey(KeyBound start, KeyBound end, KeyKind kind, bool reverse = false) {
  return {start, end, reverse, kind};
}

struct KeyTextCase {
  const char* label;
  std::string line;
  LineKey key;
  std::optional<char> separator;
  std::string text;
};

// The texts as sort -k picks them: without a separator a field's leading
// blanks are a part of it; b skips them at the end it is given for; a
// character count runs on past its field; an end before the start is empty.
const KeyTextCase kKeyTexts[] = {
    {"SecondFieldWithItsBlanks", "ab  cd ef", Key(At(2, 1), At(2, 0)), {}, "  cd"},
    {"SecondFieldSkippingBlanks", "ab  cd ef", Key(At(2, 1, true), At(2, 0)), {}, "cd"},
    {"ToTheEndOfTheLine", "ab  cd ef", ToTheEnd(At(2, 1)), {}, "  cd ef"},
    {"LeadingBlanksOfTheFirstField", "  ab cd", Key(At(1, 1), At(1, 0)), {}, "  ab"},
    {"TabAndLfAreBlanks", "a\tb\nc", Key(At(3, 1), At(3, 0)), {}, "\nc"},
    {"OtherBytesAreNot", "a\vb\rc", Key(At(1, 1), At(1, 0)), {}, "a\vb\rc"},
    {"MissingField", "ab cd", Key(At(3, 1), At(3, 0)), {}, ""},
    {"CharactersOfAField", "ab cdef", Key(At(2, 3), At(2, 4)), {}, "de"},
    {"CharactersAfterBlanksAtBothEnds", "ab   cdef", Key(At(2, 2, true), At(2, 3, true)), {}, "de"},
    {"EndCountsTheBlanksWithoutB", "ab   cdef", Key(At(2, 2, true), At(2, 3)), {}, ""},
    {"StartRunsPastItsField", "ab cd", Key(At(1, 4), At(2, 0)), {}, "cd"},
    {"EndBeforeStart", "ab cd", Key(At(2, 1), At(1, 0)), {}, ""},
    {"CountBeyondTheLine", "ab", ToTheEnd(At(1, 9)), {}, ""},
    {"SeparatorKeepsBlanks", "a, b ,c", Key(At(2, 1), At(2, 0)), ',', " b "},
    {"EmptyFieldBetweenSeparators", "a,,c", Key(At(2, 1), At(2, 0)), ',', ""},
    {"FieldAfterAnEmptyOne", "a,,c", Key(At(3, 1), At(3, 0)), ',', "c"},
    {"SeparatorAtTheEnd", "a,b,", ToTheEnd(At(3, 1)), ',', ""},
    {"TabSeparator", "12\tA10.gif\tx", Key(At(2, 1), At(2, 0)), '\t', "A10.gif"},
    {"SeparatorNotInTheKeyEnd", "ab,cd,ef", Key(At(1, 2), At(2, 2)), ',', "b,cd"},
};

void PrintTo(const KeyTextCase& c, std::ostream* out) {
  *out << c.label;
}

class KeyTextTest : public ::testing::TestWithParam<KeyTextCase> {};

TEST_P(KeyTextTest, PicksTheKeyAsSortDoes) {
  const KeyTextCase& c = GetParam();
  EXPECT_EQ(KeyText(c.line, c.key, FieldSplit{c.separator}), c.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, KeyTextTest, ::testing::ValuesIn(kKeyTexts), testing::LabelName{});

std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
  return {texts.begin(), texts.end()};
}

int Sign(long long value) {
  return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// Names with many ties, on enough threads to cut them into slices.
TEST(NameRanksTest, RanksCompareAsTheNames) {
  const std::vector<std::string> names = testing::GenerateNames(3000, 7, {0.1, 0.4});
  const std::vector<std::string_view> views = Views(names);
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false);
  const NameSortSettings settings{4, false, NumberLimit::kInt32};
  const std::vector<std::uint32_t> natural = NaturalRanks(views, settings);
  const std::vector<std::uint32_t> collated = CollationRanks(views, *collation, settings);
  ASSERT_EQ(natural.size(), names.size());
  ASSERT_EQ(collated.size(), names.size());
  EXPECT_EQ(*std::min_element(natural.begin(), natural.end()), 0u);
  for (std::size_t a = 0; a < names.size(); a += 7) {
    for (std::size_t b = 0; b < names.size(); ++b) {
      ASSERT_EQ(Sign(static_cast<long long>(natural[a]) - natural[b]),
                CompareNames(names[a], names[b]))
          << names[a] << " / " << names[b];
      ASSERT_EQ(Sign(static_cast<long long>(collated[a]) - collated[b]),
                collation->Compare(names[a], names[b]))
          << names[a] << " / " << names[b];
    }
  }
  // Ranks leave no gaps.
  std::vector<std::uint32_t> sorted = natural;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(sorted.back() + 1, sorted.size());
}

TEST(NameRanksTest, FirstNumberTooLargeInInputOrderIsTheError) {
  const std::vector<std::string> names{"b", "x3000000000", "a", "y99999999999", "c"};
  try {
    NaturalRanks(Views(names));
    FAIL() << "no error";
  } catch (const ENameConvertError& error) {
    EXPECT_EQ(error.Position(), 1u);
    EXPECT_EQ(error.Message(), "'3000000000' is not a valid integer value");
  }
  const std::vector<std::uint32_t> ranks =
      NaturalRanks(Views(names), {0, false, NumberLimit::kAnyLength});
  EXPECT_EQ(ranks, (std::vector<std::uint32_t>{1, 3, 0, 4, 2}));
}

// "size<TAB>name" lines whose names tie often and whose sizes repeat, so
// that lines tie on their keys and sometimes as whole lines.
std::vector<std::string> SizedLines(std::size_t count, std::uint64_t seed) {
  const std::vector<std::string> names = testing::GenerateNames(count, seed, {0.1, 0.4});
  std::mt19937_64 random(seed);
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    const std::string size = std::to_string(random() % 20);
    lines.push_back((random() % 4 == 0 ? "0" : "") + size + "\t" + name + "\t" +
                    (random() % 2 == 0 ? "x" : "X"));
  }
  return lines;
}

// The list's quicksort with `compare` on positions: the order the keyed sort
// must give when lines that compare equal are left to the tie order.
template <class Compare>
std::vector<std::uint32_t> QuickSortOrder(std::size_t count, const Compare& compare) {
  std::vector<std::uint32_t> at(count);
  std::iota(at.begin(), at.end(), 0u);
  detail::QuickSort(
      0, static_cast<int>(count) - 1,
      [&](int i, int pivot) {
        return compare(at[static_cast<std::size_t>(i)], at[static_cast<std::size_t>(pivot)]);
      },
      [&](int i, int j) {
        std::swap(at[static_cast<std::size_t>(i)], at[static_cast<std::size_t>(j)]);
      });
  return at;
}

struct KeyedCase {
  const char* label;
  std::vector<LineKey> keys;
  std::size_t lines = 20000;
  bool collationToo = true;
};

const KeyedCase kKeyed[] = {
    {"Name", {Key(At(2, 1), At(2, 0))}},
    {"NameReversed", {Key(At(2, 1), At(2, 0), true)}},
    {"SizeThenName", {Key(At(1, 1), At(1, 0)), Key(At(2, 1), At(2, 0))}},
    {"MarkReversedThenSize", {Key(At(3, 1), At(3, 0), true), Key(At(1, 1), At(1, 0))}},
    {"NameToTheEnd", {ToTheEnd(At(2, 1))}},
    {"CharactersOfTheName", {Key(At(2, 2), At(2, 4))}},
    {"MarkInGroupsOfThousands", {Key(At(3, 1), At(3, 0))}},
    {"SizeAsNumberThenName",
     {NumberKey(At(1, 1), At(1, 0), KeyKind::kNumeric), Key(At(2, 1), At(2, 0))}},
    {"SizeAsNumberReversed", {NumberKey(At(1, 1), At(1, 0), KeyKind::kHumanNumeric, true)}},
    // Groups of equal keys so large that every thread ranks them.
    {"MarkInGroupsSharedByThreads", {Key(At(3, 1), At(3, 0))}, 70000, false},
};

void PrintTo(const KeyedCase& c, std::ostream* out) {
  *out << c.label;
}

class KeyedSortTest : public ::testing::TestWithParam<KeyedCase> {};

TEST_P(KeyedSortTest, EqualsTheQuicksortOnTheWholeComparisonOrAStableSortOnTheKeys) {
  const std::vector<std::string> lines = SizedLines(GetParam().lines, 11);
  const std::vector<std::string_view> views = Views(lines);
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false);
  for (const Collation* order :
       {static_cast<const Collation*>(nullptr), static_cast<const Collation*>(collation.get())}) {
    if (order != nullptr && !GetParam().collationToo) continue;
    const KeyedOrder keyed(GetParam().keys, FieldSplit{'\t'}, order, NumberLimit::kInt32);
    const char* name = order != nullptr ? "collation" : "natural";

    // Lines of the same bytes may stand in either order.
    const std::vector<std::uint32_t> tieOrder = keyed.SortOrder(views, {4, false});
    const std::vector<std::uint32_t> quick = QuickSortOrder(
        lines.size(),
        [&](std::uint32_t a, std::uint32_t b) { return keyed.CompareLines(lines[a], lines[b]); });
    ASSERT_EQ(tieOrder.size(), quick.size());
    EXPECT_TRUE(std::equal(tieOrder.begin(), tieOrder.end(), quick.begin(),
                           [&](std::uint32_t a, std::uint32_t b) { return lines[a] == lines[b]; }))
        << name;

    std::vector<std::uint32_t> stable(lines.size());
    std::iota(stable.begin(), stable.end(), 0u);
    std::stable_sort(stable.begin(), stable.end(), [&](std::uint32_t a, std::uint32_t b) {
      return keyed.CompareKeys(lines[a], lines[b]) < 0;
    });
    EXPECT_TRUE(keyed.SortOrder(views, {4, true}) == stable) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyedSortTest, ::testing::ValuesIn(kKeyed), testing::LabelName{});

TEST(KeyedSortErrorTest, FirstLineWithANumberTooLargeInAnyKey) {
  const std::vector<std::string> lines{"a\tb1", "c\td2", "e\tf99999999999", "g5000000000\th", "i"};
  const KeyedOrder keyed({Key(At(1, 1), At(1, 0)), Key(At(2, 1), At(2, 0))}, FieldSplit{'\t'},
                         nullptr, NumberLimit::kInt32);
  try {
    keyed.SortOrder(Views(lines), {});
    FAIL() << "no error";
  } catch (const ENameConvertError& error) {
    EXPECT_EQ(error.Position(), 2u);
    EXPECT_EQ(error.Message(), "'99999999999' is not a valid integer value");
  }
  // Keys are compared in turn, the first line's before the second's.
  EXPECT_FALSE(keyed.FirstRaises(lines[2], lines[3]));
  EXPECT_TRUE(keyed.FirstRaises(lines[3], lines[2]));
  EXPECT_TRUE(keyed.FirstRaises(lines[2], lines[0]));
  EXPECT_FALSE(keyed.FirstRaises(lines[0], lines[1]));
  // A number that is not in a key is no error; the last resort compares
  // whole lines at any length.
  const KeyedOrder firstOnly({Key(At(1, 1), At(1, 1))}, FieldSplit{'\t'}, nullptr,
                             NumberLimit::kInt32);
  EXPECT_EQ(firstOnly.SortOrder(Views(lines), {}), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
  const KeyedOrder anyLength({ToTheEnd(At(2, 1))}, FieldSplit{'\t'}, nullptr,
                             NumberLimit::kAnyLength);
  EXPECT_EQ(anyLength.SortOrder(Views(lines), {}), (std::vector<std::uint32_t>{4, 0, 1, 2, 3}));
}

// ---- Byte keys of whole lines against the comparisons ----

// Lines whose fields are empty, missing or cut by separators at their ends,
// hold the bytes the keys escape (00, 01, FE, FF), numbers past any limit,
// blanks, texts that tie under a key but not as lines, and keys whose text
// starts another's (a1, a1b) before a key or a line that ranks the other way.
const std::vector<std::string> kTrickyLines{
    ""s,
    "\t"s,
    "\t\t"s,
    "a"s,
    "a\t"s,
    "\ta"s,
    "a\tb"s,
    "a\tB"s,
    "A\tb"s,
    "a\t\tb"s,
    "a\tb\t"s,
    "a\tb\tc"s,
    "ab\t"s,
    "ab"s,
    "1\t2"s,
    "01\t2"s,
    "1\t02"s,
    "10\t2"s,
    "2\t10"s,
    "a1\ta01"s,
    "a1\tz"s,
    "a1b\ta"s,
    "z\ta1"s,
    "z\ta1b"s,
    "A01\ta1"s,
    "a\0b\tc"s,
    "a\0\tc"s,
    "a\tc\0"s,
    "a\x01\tb"s,
    "a\x01b\tb"s,
    "a\xff\tb"s,
    "a\xfe\t\xff"s,
    "\xff\t\xff\xff"s,
    "x2147483648\ty"s,
    "x2147483647\t"s,
    "x99999999999999999999\t1"s,
    "x099999999999999999999\t1"s,
    "y\t" + std::string(300, '7'),
    "y\t" + std::string(300, '7') + "a",
    "  a\tb"s,
    "a b\tc d"s,
    " a  b\tc"s,
    "a\nb\tc"s,
    "caf\xc3\xa9\t\xc3\xa9t\xc3\xa9"s,
    "cafe\tete"s,
    "-1\tx"s,
    "-1.5\tx"s,
    "-0\tx"s,
    " 2K\tx"s,
    "1.50K\tx"s,
    "1.5k\t"s,
    "1M\t"s,
    "-1K\t"s,
    ".5\t"s,
    "1.\t"s,
    "0K\t"s,
    "1,000\tx"s,
    "1,5\tx"s,
    "-\t"s,
    "00012.3400\t"s,
};

// The lines of the keyed sort's fuzz corpus: their first lines are key
// definitions, the rest lines to sort.
std::vector<std::string> CorpusLines() {
  std::vector<std::string> lines;
  const std::filesystem::path corpus = std::filesystem::path(VESMARIN_FUZZ_CORPUS) / "keyed_sort";
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  return lines;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order != 0 ? Sign(order) : a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

struct LineKeyCase {
  const char* label;
  std::vector<LineKey> keys;
  std::optional<char> separator = '\t';
  NumberFormat format = {};
};

const LineKeyCase kLineKeys[] = {
    {"First", {Key(At(1, 1), At(1, 0))}},
    {"Second", {Key(At(2, 1), At(2, 0))}},
    {"SecondReversed", {Key(At(2, 1), At(2, 0), true)}},
    {"FirstThenSecond", {Key(At(1, 1), At(1, 0)), Key(At(2, 1), At(2, 0))}},
    {"FirstReversedThenSecond", {Key(At(1, 1), At(1, 0), true), Key(At(2, 1), At(2, 0))}},
    {"BothReversed", {Key(At(1, 1), At(1, 0), true), Key(At(2, 1), At(2, 0), true)}},
    {"SecondToTheEnd", {ToTheEnd(At(2, 1))}},
    {"MissingThirdThenFirst", {Key(At(3, 1), At(3, 0)), Key(At(1, 1), At(1, 0), true)}},
    {"CharactersOfTheFirst", {Key(At(1, 2), At(1, 3))}},
    {"WholeLineReversed", {LineKey{At(1, 1), std::nullopt, true}}},
    {"BlankFieldsSkipped", {Key(At(2, 1, true), At(2, 0)), Key(At(1, 1), At(1, 0))}, {}},
    {"BlankFieldsWithTheirBlanks", {Key(At(2, 1), At(2, 0), true)}, {}},
    {"FirstAsNumber", {NumberKey(At(1, 1), At(1, 0), KeyKind::kNumeric)}},
    {"FirstAsNumberReversedThenSecond",
     {NumberKey(At(1, 1), At(1, 0), KeyKind::kNumeric, true), Key(At(2, 1), At(2, 0))}},
    {"FirstWithUnits", {NumberKey(At(1, 1), At(1, 0), KeyKind::kHumanNumeric)}},
    {"FirstWithUnitsReversed", {NumberKey(At(1, 1), At(1, 0), KeyKind::kHumanNumeric, true)}},
    {"FirstAsNumberWithCommas",
     {NumberKey(At(1, 1), At(1, 0), KeyKind::kNumeric)},
     '\t',
     {',', '.'}},
    {"FirstWithUnitsAndGroups",
     {NumberKey(At(1, 1), At(1, 0), KeyKind::kHumanNumeric)},
     '\t',
     {'.', ','}},
};

void PrintTo(const LineKeyCase& c, std::ostream* out) {
  *out << c.label;
}

class LineSortKeyTest : public ::testing::TestWithParam<LineKeyCase> {};

// Every pair of lines: the keys' byte order is CompareLines's, or
// CompareKeys's without the last resort, in both orders.
TEST_P(LineSortKeyTest, KeysRankAsTheComparisons) {
  std::vector<std::string> lines = kTrickyLines;
  const std::vector<std::string> corpus = CorpusLines();
  lines.insert(lines.end(), corpus.begin(), corpus.end());
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false);
  for (const Collation* order :
       {static_cast<const Collation*>(nullptr), static_cast<const Collation*>(collation.get())}) {
    const KeyedOrder keyed(GetParam().keys, FieldSplit{GetParam().separator}, order,
                           NumberLimit::kAnyLength, GetParam().format);
    for (const bool lastResort : {true, false}) {
      const std::string what = std::string(order != nullptr ? "collation" : "natural") +
                               (lastResort ? ", lines" : ", keys");
      std::vector<std::string> keys(lines.size());
      for (std::size_t k = 0; k < lines.size(); ++k)
        keyed.LineSortKey(lines[k], lastResort, keys[k]);
      int failures = 0;
      for (std::size_t a = 0; a < lines.size() && failures < 10; ++a) {
        for (std::size_t b = 0; b < lines.size(); ++b) {
          const int expected = Sign(lastResort ? keyed.CompareLines(lines[a], lines[b])
                                               : keyed.CompareKeys(lines[a], lines[b]));
          if (CompareBytes(keys[a], keys[b]) != expected && ++failures <= 10) {
            ADD_FAILURE() << what << ": \"" << testing::Escaped(lines[a]) << "\" vs \""
                          << testing::Escaped(lines[b]) << "\" should compare " << expected;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, LineSortKeyTest, ::testing::ValuesIn(kLineKeys),
                         testing::LabelName{});

// Keys made with a collation for another thread are the order's own; a key
// made into a string that held another replaces it.
TEST(LineSortKeyTest, CloneMakesTheSameKeysAndOldContentGoes) {
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false);
  const std::unique_ptr<Collation> clone = collation->Clone();
  const KeyedOrder keyed({Key(At(2, 1), At(2, 0), true)}, FieldSplit{'\t'}, collation.get(),
                         NumberLimit::kInt32);
  std::string own = "left over";
  std::string cloned;
  keyed.LineSortKey("12\tA10.gif", true, own);
  keyed.LineSortKey("12\tA10.gif", true, cloned, clone.get());
  EXPECT_EQ(own, cloned);
  std::string fresh;
  keyed.LineSortKey("12\tA10.gif", true, fresh);
  EXPECT_EQ(own, fresh);
}

// The strict rule: the first key with a number too large, in the natural
// order with numbers limited; none in the collation order or at any length.
TEST(LineSortKeyTest, CheckNumbersNamesTheFirstKeyThatFails) {
  const std::vector<LineKey> keys{Key(At(2, 1), At(2, 0)), Key(At(1, 1), At(1, 0))};
  const KeyedOrder limited(keys, FieldSplit{'\t'}, nullptr, NumberLimit::kInt32);
  EXPECT_TRUE(testing::ThrowsWithMessage<EConvertError>(
      [&] { limited.CheckNumbers("x5000000000\ty3000000000"); },
      "'3000000000' is not a valid integer value"));
  EXPECT_TRUE(
      testing::ThrowsWithMessage<EConvertError>([&] { limited.CheckNumbers("x5000000000\ty"); },
                                                "'5000000000' is not a valid integer value"));
  EXPECT_NO_THROW(limited.CheckNumbers("x2147483647\ty\t9999999999"));
  EXPECT_NO_THROW(KeyedOrder(keys, FieldSplit{'\t'}, nullptr, NumberLimit::kAnyLength)
                      .CheckNumbers("x5000000000\ty3000000000"));
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false);
  EXPECT_NO_THROW(KeyedOrder(keys, FieldSplit{'\t'}, collation.get(), NumberLimit::kInt32)
                      .CheckNumbers("x5000000000\ty3000000000"));
}

}  // namespace
}  // namespace vesmarin
