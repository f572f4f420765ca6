// The sorts of names as views against the string list's own sorts: the same
// names in the same places, ties included, and the same conversion error, on
// the input shapes that break sorts and on sizes around every threshold.
#include "vesmarin/name_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "antiquicksort.h"
#include "list_names.h"
#include "name_generator.h"
#include "quicksort.h"
#include "sort_threads.h"
#include "test_labels.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

namespace vesmarin {
namespace {

using namespace std::string_literals;
using testing::Fill;
using testing::PrintTo;
using Names = std::vector<std::string>;

// Bytes that are not well-formed UTF-8: lone continuation bytes, truncated
// sequences, overlong forms, encoded surrogates, bytes never used.
const Names& IllFormed() {
  static const Names pieces{"\x80",         "\xbf\xbf",         "\xc3",         "\xe2\x82",
                            "\xf0\x9f\x98", "\xc0\xaf",         "\xe0\x80\xaf", "\xed\xa0\x80",
                            "\xed\xbf\xbf", "\xf4\x90\x80\x80", "\xfe",         "\xff\xff"};
  return pieces;
}

Names Realistic(std::size_t count, std::uint64_t seed) {
  return testing::GenerateNames(count, seed, testing::NameMix{0.1, 0.3});
}

// Realistic names with a piece of ill-formed UTF-8 in one of ten.
Names WithIllFormed(std::size_t count, std::uint64_t seed) {
  Names names = Realistic(count, seed);
  std::mt19937_64 random(seed);
  for (std::string& name : names) {
    if (random() % 10 != 0) continue;
    name.insert(random() % (name.size() + 1), IllFormed()[random() % IllFormed().size()]);
  }
  return names;
}

std::string Numbered(const char* prefix, std::size_t k, const char* suffix) {
  std::string digits = std::to_string(k);
  return prefix + std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits + suffix;
}

// IMG_00001.JPG ascending, then img_00001.jpg descending: every name ties with
// one of other bytes, and the largest pair meets in the middle.
Names CaseOrganPipe(std::size_t count) {
  Names names;
  for (std::size_t k = 0; k < count / 2; ++k) names.push_back(Numbered("IMG_", k, ".JPG"));
  for (std::size_t k = count - count / 2; k-- > 0;) names.push_back(Numbered("img_", k, ".jpg"));
  return names;
}

// One listing ascending, then the same names descending.
Names OrganPipe(std::size_t count) {
  Names names;
  for (std::size_t k = 0; k < count / 2; ++k) names.push_back(Numbered("IMG_", k, ".JPG"));
  for (std::size_t k = count - count / 2; k-- > 0;) names.push_back(Numbered("IMG_", k, ".JPG"));
  return names;
}

// McIlroy's adversary for the list's quicksort, its ranks turned into names
// whose ties differ in case.
Names Adversary(std::size_t count) {
  const testing::Adversary adversary = testing::AntiQuicksort(static_cast<int>(count));
  Names names;
  for (const int rank : adversary.values) {
    names.push_back(Numbered(rank % 2 == 0 ? "f" : "F", static_cast<std::size_t>(rank / 2), ""));
  }
  return names;
}

Names SharedPrefix(std::size_t count) {
  Names names = Realistic(count, 21);
  const std::string prefix = "Archive/" + std::string(192, 'q');
  for (std::string& name : names) name = prefix + name;
  return names;
}

Names Repeated(std::size_t count, std::size_t distinct) {
  const Names pool = Realistic(distinct, 5);
  Names names;
  for (std::size_t k = 0; k < count; ++k) names.push_back(pool[(k * 7919) % distinct]);
  return names;
}

Names NoDigits(std::size_t count) {
  Names names = Realistic(count, 8);
  for (std::string& name : names) std::erase_if(name, [](char c) { return c >= '0' && c <= '9'; });
  return names;
}

Names LongRuns(std::size_t count) {
  std::mt19937_64 random(9);
  Names names;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string zeros(random() % 40, '0');
    names.push_back((k % 3 == 0 ? "v"s : "V"s) + zeros + std::to_string(random() % 1000) + "." +
                    std::string(random() % 30, '7') + std::to_string(random() % 50));
  }
  return names;
}

// A shape of input: the names for a count. On some shapes the list's own
// sort, the reference here, is quadratic: those stop at `largest` names, and
// above kDirect names their reference is the list's steps run on each name's
// rank, which costs an integer comparison a step.
struct Shape {
  const char* label;
  std::function<Names(std::size_t)> make;
  std::size_t largest = SIZE_MAX;
};

constexpr std::size_t kQuadratic = 17000;
constexpr std::size_t kDirect = 5000;

const Shape kShapes[] = {
    {"Realistic", [](std::size_t n) { return Realistic(n, 1); }},
    {"IllFormedUtf8", [](std::size_t n) { return WithIllFormed(n, 2); }},
    {"OrganPipe", OrganPipe, kQuadratic},
    {"CaseOrganPipe", CaseOrganPipe, kQuadratic},
    {"AllEqual", [](std::size_t n) { return Names(n, "Same1.txt"); }},
    {"AllTiedByCase",
     [](std::size_t n) {
       Names names;
       for (std::size_t k = 0; k < n; ++k)
         names.push_back(k % 3 == 0 ? "a01.gif" : k % 3 == 1 ? "A1.GIF" : "a1.gif");
       return names;
     }},
    {"SharedPrefix", SharedPrefix},
    {"NoDigits", NoDigits},
    {"LongDigitRuns", LongRuns},
    {"FiftyDistinct", [](std::size_t n) { return Repeated(n, 50); }},
    {"Adversary", Adversary, kQuadratic},
};

// The fewest names for which a sort starts a second thread.
constexpr std::size_t kTwoThreads = 2 * detail::kNamesPerThread;
static_assert(kTwoThreads < kQuadratic);

// Sizes on both sides of that threshold.
const std::size_t kSizes[] = {0, 1, 2, 3, 1000, kTwoThreads - 1, kTwoThreads, kQuadratic, 70001};

struct SortCase {
  const Shape* shape;
  std::size_t count;
  unsigned threads;
};

void PrintTo(const SortCase& c, std::ostream* out) {
  *out << c.shape->label << " " << c.count << " names, " << c.threads << " threads";
}

std::vector<SortCase> SortCases() {
  std::vector<SortCase> cases;
  for (const Shape& shape : kShapes) {
    for (const std::size_t count : kSizes) {
      if (count <= shape.largest) cases.push_back({&shape, count, 8});
    }
    cases.push_back({&shape, std::min<std::size_t>(shape.largest, 40000), 1});
  }
  return cases;
}

std::vector<std::string_view> Views(const Names& names) {
  return {names.begin(), names.end()};
}

Names InOrder(const Names& names, const std::vector<std::uint32_t>& order) {
  Names sorted;
  for (const std::uint32_t position : order) sorted.push_back(names.at(position));
  return sorted;
}

class NameSortTest : public ::testing::TestWithParam<SortCase> {};

// The names as the list's quicksort steps leave them under `compare`, run
// on ranks: names that compare equal share a rank.
Names ByRanks(const Names& names,
              const std::function<int(const std::string&, const std::string&)>& compare) {
  std::vector<std::size_t> byOrder(names.size());
  std::iota(byOrder.begin(), byOrder.end(), std::size_t{0});
  std::sort(byOrder.begin(), byOrder.end(),
            [&](std::size_t a, std::size_t b) { return compare(names[a], names[b]) < 0; });
  std::vector<int> rank(names.size());
  for (std::size_t k = 0; k < byOrder.size(); ++k) {
    const bool same = k > 0 && compare(names[byOrder[k - 1]], names[byOrder[k]]) == 0;
    rank[byOrder[k]] = k == 0 ? 0 : rank[byOrder[k - 1]] + (same ? 0 : 1);
  }
  Names sorted = names;
  detail::QuickSort(
      0, static_cast<int>(names.size()) - 1,
      [&](int i, int p) {
        const int a = rank[static_cast<std::size_t>(i)], b = rank[static_cast<std::size_t>(p)];
        return a < b ? -1 : a > b ? 1 : 0;
      },
      [&](int i, int j) {
        std::swap(rank[static_cast<std::size_t>(i)], rank[static_cast<std::size_t>(j)]);
        std::swap(sorted[static_cast<std::size_t>(i)], sorted[static_cast<std::size_t>(j)]);
      });
  return sorted;
}

// What the list's own sort gives: the list itself where it is fast enough.
Names ListSorted(const SortCase& c, const Names& names, const char* locale) {
  const bool direct = c.shape->largest == SIZE_MAX || names.size() <= kDirect;
  if (locale == nullptr) {
    if (!direct) {
      return ByRanks(names,
                     [](const std::string& a, const std::string& b) { return CompareNames(a, b); });
    }
    TStringList list;
    Fill(list, names);
    list.CustomSort(CustomCompare);
    return testing::Names(list);
  }
  if (!direct) {
    const std::unique_ptr<Collation> collation = MakeCollation(locale, false);
    return ByRanks(names, [&](const std::string& a, const std::string& b) {
      return collation->Compare(a, b);
    });
  }
  TStringList list;
  list.SetLocale(locale);
  Fill(list, names);
  list.Sort();
  return testing::Names(list);
}

TEST_P(NameSortTest, NaturalOrderIsTheListsOrder) {
  const SortCase& c = GetParam();
  const Names names = c.shape->make(c.count);
  const std::vector<std::uint32_t> order = NaturalSortOrder(Views(names), {c.threads, false});
  EXPECT_EQ(InOrder(names, order), ListSorted(c, names, nullptr));
}

TEST_P(NameSortTest, CollationOrderIsTheListsOrder) {
  const SortCase& c = GetParam();
  const Names names = c.shape->make(c.count);
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false);
  const std::vector<std::uint32_t> order =
      CollationSortOrder(Views(names), *collation, {c.threads, false});
  EXPECT_EQ(InOrder(names, order), ListSorted(c, names, "en_US"));
}

TEST_P(NameSortTest, StableOrdersKeepTiesInInputOrder) {
  const SortCase& c = GetParam();
  const Names names = c.shape->make(c.count);
  std::vector<std::uint32_t> expected(names.size());
  std::iota(expected.begin(), expected.end(), 0u);
  std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    return CompareNames(names[a], names[b]) < 0;
  });
  EXPECT_EQ(NaturalSortOrder(Views(names), {c.threads, true}), expected);

  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false);
  std::iota(expected.begin(), expected.end(), 0u);
  std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    return collation->Compare(names[a], names[b]) < 0;
  });
  EXPECT_EQ(CollationSortOrder(Views(names), *collation, {c.threads, true}), expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NameSortTest, ::testing::ValuesIn(SortCases()));

struct LocaleCase {
  const char* label;
  const char* locale;
  bool caseSensitive;
};

class LocaleSortTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleSortTest, CollationOrderIsTheListsOrder) {
  const LocaleCase& c = GetParam();
  const Names names = WithIllFormed(30000, 7);
  TStringList list;
  Fill(list, names);
  list.SetLocale(c.locale);
  list.SetCaseSensitive(c.caseSensitive);
  list.Sort();
  const std::unique_ptr<Collation> collation = MakeCollation(c.locale, c.caseSensitive);
  EXPECT_EQ(InOrder(names, CollationSortOrder(Views(names), *collation, {4, false})),
            testing::Names(list));
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleSortTest,
                         ::testing::Values(LocaleCase{"English", "en_US", false},
                                           LocaleCase{"Root", "", false},
                                           LocaleCase{"Swedish", "sv", false},
                                           LocaleCase{"GermanCaseSensitive", "de_DE", true}),
                         testing::LabelName{});

// Names whose keys are easy to get wrong: prefixes that are leading parts of
// one another, NUL and other control bytes, prefixes around 8, 11, 12 and 16
// bytes, letters around the digits, accents, ill-formed UTF-8, ties by case
// and by leading zeros.
Names TrickyNames() {
  Names names{
      "", "0", "00", "A", "a", "A0", "A.gif", "A1.gif", "a1.GIF", "A01.gif", "A2147483647.gif",
      "A\0"s, "A\0B1"s, "A\x01", "A 5", "A-5", "A_1", "AB1", "ABCDEFGH", "ABCDEFGH1", "abcdefgh1x",
      "ABCDEFGHI1", "ABCDEFGHIJKLMNOP7q", "abcdefghijklmnop7Q", "ABCDEFG", "ABCDEFG\0"s, "A1B10",
      "A1B9", "a1.10", "A1.9", "10abc", "abc", "\t1", " x",
      "\xc3\xa4"
      "1",
      "\xc3\x84"
      "1",
      "caf\xc3\xa9", "CAFE", "cafe", "\xff", "\xef\xbf\xbd",
      "A\xed\xa0\x80"
      "1",
      "A\xc3"
      "1",
      "~~~~~~~~~~~~1", "x1.abcdefgh", "X01.ABCDEFGH", "x1.abcdefgh\0"s, "x1.abcdefghi",
      "x1.ABCDEFGh", "ABCDEFGHIJK1", "abcdefghijk", "ABCDEFGHIJK0", "ABCDEFGHIJK2147483647",
      "ABCDEFGHIJK2147483646x", "ABCDEFGHIJKL1", "ABCDEFGHIJKL", "abcdefghijkl0x",
      "ABCDEFGHIJ\0"s + "1", "ABCDEFGHIJKLM\0"s + "5", "ABCDEFGHIJKLM5", "ABCDEFGHIJKLM", "\0"s,
      "\0"s + "1", "ABCDEFGHIJKLMNOPQ1", "ABCDEFGHIJKLMNOPQ", "abcdefghijklmnopqrstuvwxyz_1",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ_01",
      // Names whose prefix, number and suffix end around a key's
      // 19th byte, and names that go on just after it.
      "ABCDEFGHIJKLMNOPQ0x", "abcdefghijklmnopq0", "ABCDEFGHIJKLMNOP5", "abcdefghijklmnop5a",
      "ABCDEFGHIJKLMNOP300", "ABCDEFGHIJKLMNOP255z", "ABCDEFGHIJKLMNOP256", "ABCDEFGHIJKLMN65536",
      "abcdefghijklmn65536.", "ABCDEFGHIJKLMN065535.", "ABCDEFGHIJKLMNOPQR", "ABCDEFGHIJKLMNOPQR0",
      "ABCDEFGHIJKLMNOPQR1", "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS1", "A1\0"s, "A1\0B"s,
      "A1"};
  for (const std::string& piece : IllFormed()) names.push_back("x" + piece + "y");
  return names;
}

// Shuffled copies of the tricky names, each several times, with and without
// a prefix all of them share, sorted both ways.
TEST(NameSortTrickyTest, TrickyNamesRankAsTheirComparisonsRankThem) {
  std::mt19937_64 random(42);
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false);
  for (const std::string& shared : {""s, "Shared prefix "s}) {
    Names names;
    for (int copy = 0; copy < 3; ++copy) {
      for (const std::string& name : TrickyNames()) names.push_back(shared + name);
    }
    for (int round = 0; round < 100; ++round) {
      std::shuffle(names.begin(), names.end(), random);
      TStringList list;
      Fill(list, names);
      list.CustomSort(CustomCompare);
      ASSERT_EQ(InOrder(names, NaturalSortOrder(Views(names), {1, false})), testing::Names(list))
          << "natural order, round " << round;
      Fill(list, names);
      list.SetLocale("en_US");
      list.Sort();
      ASSERT_EQ(InOrder(names, CollationSortOrder(Views(names), *collation, {1, false})),
                testing::Names(list))
          << "collation order, round " << round;
    }
  }
}

// Compares names by their bytes, but has no key for a name with a '!', with
// which every comparison fails (-2), as a system collation may fail.
class KeylessCollation final : public Collation {
 public:
  int Compare(std::string_view first, std::string_view second) const override {
    if (first.find('!') != std::string_view::npos || second.find('!') != std::string_view::npos) {
      return -2;
    }
    const int order = first.compare(second);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }
  // The bytes and a zero; the names hold no zero byte.
  std::size_t SortKey(std::string_view name, std::uint8_t* key, std::size_t room) const override {
    if (name.find('!') != std::string_view::npos) return 0;
    if (name.size() < room) {
      std::copy(name.begin(), name.end(), key);
      key[name.size()] = 0;
    }
    return name.size() + 1;
  }
  std::string Version() const override { return "bytes"; }
  std::unique_ptr<Collation> Clone() const override { return std::make_unique<KeylessCollation>(); }
};

// The list's sort with KeylessCollation's comparisons.
int KeylessCompare(const TStringList& list, int index1, int index2) {
  return KeylessCollation().Compare(list.Get(index1), list.Get(index2));
}

struct KeylessCase {
  const char* label;
  Names names;
};

// Realistic names, of which those at `marked` get a '!'.
Names Marked(std::size_t count, std::initializer_list<std::size_t> marked) {
  Names names = Realistic(count, 17);
  for (std::string& name : names) std::erase_if(name, [](char c) { return c == '!' || c == '\0'; });
  for (const std::size_t position : marked) names[position] += "!";
  return names;
}

class CollationSortWithoutKeysTest : public ::testing::TestWithParam<KeylessCase> {};

// Where a name has no key, the order or the error is the list's own sort's,
// its comparisons' failures included, with keys made on several threads.
TEST_P(CollationSortWithoutKeysTest, IsTheListsSortWithCompare) {
  const Names& names = GetParam().names;
  TStringList list;
  Fill(list, names);
  std::optional<std::string> error;
  try {
    list.CustomSort(KeylessCompare);
  } catch (const EStringListError& e) {
    error = e.Message();
  }
  const KeylessCollation collation;
  if (error) {
    try {
      CollationSortOrder(Views(names), collation, {8, false});
      ADD_FAILURE() << "no error; the list's sort raised " << *error;
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), *error);
    }
  } else {
    EXPECT_EQ(InOrder(names, CollationSortOrder(Views(names), collation, {8, false})),
              testing::Names(list));
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, CollationSortWithoutKeysTest,
                         ::testing::Values(
                             // Never the pivot: the failed comparisons leave "b!" first.
                             KeylessCase{"FailsBesideThePivot", {"c", "a", "b!"}},
                             KeylessCase{"FailsAfterThePivot", {"b", "a!"}},
                             // The pivot itself: the scan runs off the list.
                             KeylessCase{"FailsAtThePivot", {"a!", "b"}},
                             KeylessCase{"LargeList", Marked(20000, {0, 7, 9999, 19999})},
                             KeylessCase{"EveryKeyMade", Marked(20000, {})}),
                         testing::LabelName{});

struct ErrorCase {
  const char* label;
  std::size_t count;
  // Positions that get a number too large, with the digit run to put there.
  std::vector<std::pair<std::size_t, std::string>> bad;
  unsigned threads;
};

class NameSortErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(NameSortErrorTest, RaisesTheListsErrorForItsName) {
  const ErrorCase& c = GetParam();
  Names names = Realistic(c.count, 11);
  for (const auto& [position, run] : c.bad) names[position] = "IMG_" + run + ".jpg";
  TStringList list;
  Fill(list, names);
  std::string expected;
  try {
    list.CustomSort(CustomCompare);
  } catch (const EConvertError& error) {
    expected = error.Message();
  }
  ASSERT_FALSE(expected.empty());
  try {
    NaturalSortOrder(Views(names), {c.threads, false});
    ADD_FAILURE() << "no error";
  } catch (const ENameConvertError& error) {
    EXPECT_EQ(error.Message(), expected);
    ASSERT_LT(error.Position(), names.size());
    EXPECT_NE(expected.find(names[error.Position()].substr(4, names[error.Position()].size() - 8)),
              std::string::npos)
        << "reported at " << error.Position();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, NameSortErrorTest,
    ::testing::Values(
        ErrorCase{"TwoNamesFirst", 2, {{0, "2147483648"}}, 1},
        ErrorCase{"TwoNamesSecond", 2, {{1, "2147483648"}}, 1},
        ErrorCase{"TwoNamesBoth", 2, {{0, "99999999999"}, {1, "0004294967296"}}, 1},
        ErrorCase{"AtThePivot", 1001, {{500, "3000000000"}, {0, "2147483648"}}, 1},
        ErrorCase{"FirstAndLast", 50000, {{0, "4294967296"}, {49999, "2147483648"}}, 8},
        ErrorCase{"PivotOfALargeList", 50000, {{24999, "00099999999999"}, {3, "5000000000"}}, 8},
        ErrorCase{"NearTheEnd", 60000, {{59990, "2147483648"}}, 4},
        ErrorCase{"ManyBad",
                  80000,
                  {{17, "2147483648"},
                   {40000, "9999999999"},
                   {79000, "12345678901"},
                   {123, "5555555555"}},
                  15}),
    testing::LabelName{});

// Names whose first numbers run from one digit to sixty, and some to a
// thousand, half of them too large for 32 bits; one in four repeats an
// earlier number, and prefixes, suffixes and leading zeros tie by case.
Names LongNumbers(std::size_t count) {
  std::mt19937_64 random(13);
  const char* const prefixes[] = {"IMG_", "img_", "log-", "LOG-", ""};
  const char* const suffixes[] = {".jpg", ".JPG", "", "a", "A.1"};
  std::vector<std::string> values;
  Names names;
  for (std::size_t k = 0; k < count; ++k) {
    std::string value;
    if (!values.empty() && random() % 4 == 0) {
      value = values[random() % values.size()];
    } else {
      const std::size_t digits = random() % 20 == 0 ? 1000 : 1 + random() % 60;
      value = std::to_string(1 + random() % 9);
      while (value.size() < digits) value += static_cast<char>('0' + random() % 10);
      values.push_back(value);
    }
    names.push_back(prefixes[random() % 5] + std::string(random() % 3, '0') + value +
                    suffixes[random() % 5]);
  }
  return names;
}

// A few names of a million digits among short ones, ties included.
Names MillionDigits(std::size_t count) {
  Names names = LongNumbers(count);
  const std::string million = "9" + std::string(999'999, '0');
  names.push_back("img_" + million + ".jpg");
  names.push_back("IMG_000" + million + ".JPG");
  names.push_back("IMG_" + million.substr(1) + "1.jpg");
  std::shuffle(names.begin(), names.end(), std::mt19937_64(3));
  return names;
}

struct AnyLengthSortCase {
  const char* label;
  std::function<Names(std::size_t)> make;
  std::size_t count;
  unsigned threads;
};

class AnyLengthSortTest : public ::testing::TestWithParam<AnyLengthSortCase> {};

int CompareAnyLength(std::string_view first, std::string_view second) {
  return CompareNames(first, second, NumberLimit::kAnyLength);
}

// The list's quicksort steps with numbers of any length, and a stable sort
// with the same comparison.
TEST_P(AnyLengthSortTest, OrdersAsTheQuicksortWithThatComparison) {
  const AnyLengthSortCase& c = GetParam();
  const Names names = c.make(c.count);
  std::vector<std::uint32_t> expected(names.size());
  std::iota(expected.begin(), expected.end(), 0u);
  detail::QuickSort(
      0, static_cast<int>(names.size()) - 1,
      [&](int i, int pivot) {
        return CompareAnyLength(names[expected[static_cast<std::size_t>(i)]],
                                names[expected[static_cast<std::size_t>(pivot)]]);
      },
      [&](int i, int j) {
        std::swap(expected[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(j)]);
      });
  const NameSortSettings settings{c.threads, false, NumberLimit::kAnyLength};
  EXPECT_EQ(InOrder(names, NaturalSortOrder(Views(names), settings)), InOrder(names, expected));

  std::iota(expected.begin(), expected.end(), 0u);
  std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
    return CompareAnyLength(names[a], names[b]) < 0;
  });
  EXPECT_EQ(NaturalSortOrder(Views(names), {c.threads, true, NumberLimit::kAnyLength}), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AnyLengthSortTest,
    ::testing::Values(AnyLengthSortCase{"TwoNames", LongNumbers, 2, 1},
                      AnyLengthSortCase{"ThreeNames", LongNumbers, 3, 1},
                      AnyLengthSortCase{"Thousand", LongNumbers, 1000, 1},
                      AnyLengthSortCase{"OneThread", LongNumbers, 40000, 1},
                      AnyLengthSortCase{"AtTheThreadThreshold", LongNumbers, kTwoThreads, 8},
                      AnyLengthSortCase{"EightThreads", LongNumbers, 70001, 8},
                      AnyLengthSortCase{"MillionDigits", MillionDigits, 40, 4},
                      // Numbers that fit: the order is the 32-bit rule's.
                      AnyLengthSortCase{"Realistic", [](std::size_t n) { return Realistic(n, 1); },
                                        70001, 8},
                      AnyLengthSortCase{"Adversary", Adversary, 5000, 8}),
    testing::LabelName{});

// The names that make the 32-bit sort fail sort without error.
TEST(AnyLengthSortTest, NumbersTooLargeForTheListAreNoError) {
  Names names = Realistic(50000, 11);
  names[0] = "IMG_4294967296.jpg";
  names[24999] = "IMG_00099999999999.jpg";
  names[49999] = "IMG_2147483648.jpg";
  EXPECT_THROW(NaturalSortOrder(Views(names), {8, false}), ENameConvertError);
  const std::vector<std::uint32_t> order =
      NaturalSortOrder(Views(names), {8, false, NumberLimit::kAnyLength});
  // Among the names that start IMG_ and a number, the three largest last.
  Names camera;
  for (const std::string& name : InOrder(names, order)) {
    if (name.size() > 4 && CompareNames(name.substr(0, 4), "IMG_") == 0 && name[4] >= '0' &&
        name[4] <= '9') {
      camera.push_back(name);
    }
  }
  ASSERT_GE(camera.size(), 3u);
  EXPECT_EQ(Names(camera.end() - 3, camera.end()),
            (Names{"IMG_2147483648.jpg", "IMG_4294967296.jpg", "IMG_00099999999999.jpg"}));
}

// A single name is never compared, so its number is never read.
TEST(NameSortErrorTest, OneNameNeverFails) {
  const Names names{"A99999999999"};
  EXPECT_EQ(NaturalSortOrder(Views(names)), std::vector<std::uint32_t>{0});
}

}  // namespace
}  // namespace vesmarin
