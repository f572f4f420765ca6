// SplitNames against TStringList::SetText on long texts with every kind of
// line end, so that the text is cut into slices read on several threads.
#include "name_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "list_names.h"
#include "name_generator.h"
#include "test_labels.h"
#include "vesmarin/string_list.h"

namespace vesmarin::cli {
namespace {

using vesmarin::testing::Names;
using vesmarin::testing::PrintTo;

using namespace std::string_literals;

constexpr int kStandardInput = 0;
#ifdef O_BINARY
constexpr int kBinary = O_BINARY;
#else
constexpr int kBinary = 0;
#endif

// Generated names ended by LF, CR LF, lone CR or LF CR at random, with blank
// lines among them, then `tail`.
std::string MixedText(std::size_t count, std::uint64_t seed, const std::string& tail) {
  static const char* const kEnds[] = {"\n", "\r\n", "\r", "\n\r", "\n\n", "\r\r\n"};
  std::mt19937_64 random(seed);
  std::string text;
  for (const std::string& name : vesmarin::testing::GenerateNames(count, seed)) {
    text += name;
    text += kEnds[random() % std::size(kEnds)];
  }
  return text + tail;
}

// The text as one input file, as ReadInputs leaves it.
void Load(InputText& input, const std::string& text, const std::string& name = "-") {
  const std::size_t begin = input.bytes.Size();
  std::memcpy(input.bytes.Room(text.size() + 1), text.data(), text.size());
  input.bytes.Commit(text.size());
  input.files.push_back({name, begin, input.bytes.Size()});
}

std::vector<std::string> Strings(const NameViews& views) {
  return {views.View().begin(), views.View().end()};
}

struct FillCase {
  const char* label;
  std::string text;
  unsigned threads;
};

class SplitNamesTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(SplitNamesTest, GivesTheNamesSetTextGives) {
  const FillCase& c = GetParam();
  TStringList expected;
  expected.SetText(c.text);
  InputText input;
  Load(input, c.text);
  EXPECT_EQ(Strings(SplitNames(input, Separator::kLineEnd, c.threads)), Names(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitNamesTest,
    ::testing::Values(FillCase{"Short", "b\na\r\nc\rd\n\re", 8},
                      FillCase{"LongOneThread", MixedText(150000, 1, ""), 1},
                      FillCase{"LongManyThreads", MixedText(150000, 2, "last"), 15},
                      FillCase{"EndsInCr", MixedText(120000, 3, "x\r"), 7},
                      FillCase{"OnlyCarriageReturns", std::string((1 << 20) + 10, '\r'), 8},
                      FillCase{"OneLongLine", std::string(3 << 20, 'x') + "\n", 8}),
    vesmarin::testing::LabelName{});

// Several files, each long enough to be cut: every file's last line ends
// where the file ends, and the names come out file by file.
TEST(SplitNamesFilesTest, EachFilesLastLineEndsWithTheFile) {
  InputText input;
  std::vector<std::string> expected;
  for (const std::string& text :
       {MixedText(90000, 6, "tail"), ""s, "\n"s, "x"s, MixedText(70000, 7, "end\r")}) {
    Load(input, text);
    TStringList list;
    list.SetText(text);
    for (const std::string& name : Names(list)) expected.push_back(name);
  }
  for (const unsigned threads : {1u, 6u}) {
    EXPECT_EQ(Strings(SplitNames(input, Separator::kLineEnd, threads)), expected) << threads;
  }
}

// With -z only NUL ends a name; CR and LF are bytes of names.
TEST(SplitNamesFilesTest, NulSeparatedNames) {
  std::string text;
  std::vector<std::string> expected;
  for (const std::string& name : vesmarin::testing::GenerateNames(200000, 8)) {
    expected.push_back(name + "\r\n");
    text += expected.back() + '\0';
  }
  InputText input;
  Load(input, text);
  Load(input, "a\0\0b"s);
  expected.insert(expected.end(), {"a", "", "b"});
  for (const unsigned threads : {1u, 8u}) {
    EXPECT_EQ(Strings(SplitNames(input, Separator::kNul, threads)), expected) << threads;
  }
}

// A file large enough to be read in shares by several threads: its bytes
// whole and in order, also from standard input whose offset is past the start.
TEST(AppendInputTest, LargeFilesReadInSharesKeepEveryByte) {
  std::string bytes;
  std::mt19937_64 random(9);
  while (bytes.size() < (40u << 20)) bytes += static_cast<char>('a' + random() % 26);
  bytes[(17u << 20) + 5] = '\n';
  const std::string path = ::testing::TempDir() + "append_input_large.txt";
  std::ofstream(path, std::ios::binary) << bytes;
  for (const unsigned threads : {1u, 3u, 8u}) {
    TextBuffer text;
    EXPECT_FALSE(AppendInput(path, text, Separator::kLineEnd, threads));
    EXPECT_TRUE(text.View() == bytes) << threads << " threads";
  }
  const int saved = ::dup(kStandardInput);
  const int fd = ::open(path.c_str(), O_RDONLY | kBinary);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
  ::dup2(fd, kStandardInput);
  TextBuffer text;
  AppendInput("-", text, Separator::kLineEnd, 8);
  ::dup2(saved, kStandardInput);
  ::close(fd);
  ::close(saved);
  EXPECT_TRUE(text.View() == std::string_view(bytes).substr(1000)) << "from offset 1000";
  std::remove(path.c_str());
}

struct PlaceCase {
  const char* label;
  Separator separator;
  std::vector<std::string> files;
  std::string name;  // the first name with these bytes
  std::string place;
};

class PlaceOfTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOfTest, NamesTheFileAndLine) {
  const PlaceCase& c = GetParam();
  InputText input;
  for (std::size_t k = 0; k < c.files.size(); ++k)
    Load(input, c.files[k], std::string("f").append(std::to_string(k + 1)));
  const NameViews views = SplitNames(input, c.separator);
  const std::span<const std::string_view> names = views.View();
  const auto found = std::find(names.begin(), names.end(), c.name);
  ASSERT_NE(found, names.end());
  EXPECT_EQ(PlaceOf(input, *found, c.separator), c.place);
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlaceOfTest,
    ::testing::Values(
        PlaceCase{"FirstLine", Separator::kLineEnd, {"x\n"}, "x", "f1:1"},
        PlaceCase{"EveryLineEndCounts", Separator::kLineEnd, {"a\r\nb\rc\n\r\nx"}, "x", "f1:5"},
        PlaceCase{"SecondFile", Separator::kLineEnd, {"a\nb", "c\nx\n"}, "x", "f2:2"},
        PlaceCase{"AfterAnEmptyFile", Separator::kLineEnd, {"", "x"}, "x", "f2:1"},
        PlaceCase{"EmptyName", Separator::kLineEnd, {"a\n\n"}, "", "f1:2"},
        PlaceCase{"NulRecords", Separator::kNul, {"a\nb\0c\0x\0"s}, "x", "f1:3"}),
    vesmarin::testing::LabelName{});

}  // namespace
}  // namespace vesmarin::cli
