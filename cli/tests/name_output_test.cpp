// WriteNames on one thread and with threads filling a ring of blocks: the
// bytes are the names in the given order, each with its line end, whatever
// the number of threads, also around a name longer than a block; a failed
// write ends the threads filling the blocks and reaches the caller.
#include "name_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli_errors.h"
#include "name_generator.h"

namespace vesmarin::cli {
namespace {

#ifdef O_BINARY
constexpr int kBinary = O_BINARY;
#else
constexpr int kBinary = 0;
#endif

struct OutputCase {
  const char* label;
  std::size_t names;
  std::size_t longName;  // bytes of a name in the middle, 0 for none
  LineEnd lineEnd;
};

// A few lines, about five 1 MiB blocks of lines, and a name of 3 MiB among
// them, which no block holds.
const OutputCase kOutputs[] = {
    {"FewLines", 3, 0, LineEnd::kLf},
    {"ManyBlocks", 300000, 0, LineEnd::kCrLf},
    {"NameLongerThanABlock", 200000, 3 << 20, LineEnd::kNul},
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

TEST(WriteNamesTest, BytesAreTheNamesInOrderOnAnyNumberOfThreads) {
  for (const OutputCase& c : kOutputs) {
    std::vector<std::string> names =
        vesmarin::testing::GenerateNames(c.names, 41, vesmarin::testing::NameMix{});
    if (c.longName > 0) names[names.size() / 2] = std::string(c.longName, 'x');
    const std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<std::uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::string expected;
    for (const std::uint32_t k : order) expected.append(names[k]).append(LineEndBytes(c.lineEnd));

    for (const unsigned threads : {1u, 2u, 4u, 9u}) {
      const std::string path = ::testing::TempDir() + "write_names_" + c.label + ".out";
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | kBinary, 0600);
      ASSERT_GE(fd, 0) << path;
      WriteNames(views, order, c.lineEnd, fd, threads);
      ::close(fd);
      EXPECT_TRUE(ReadAll(path) == expected) << c.label << ", " << threads << " threads";
      std::remove(path.c_str());
    }
  }
}

// /dev/full refuses the first block while the other threads fill the next
// ones: the error comes out of WriteNames once they have ended.
TEST(WriteNamesTest, FailedWriteEndsTheFillingThreads) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no /dev/full, no device that is always full";
#else
  const std::vector<std::string> names =
      vesmarin::testing::GenerateNames(300000, 42, vesmarin::testing::NameMix{});
  const std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<std::uint32_t> order(names.size());
  std::iota(order.begin(), order.end(), 0u);
  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_THROW(WriteNames(views, order, LineEnd::kLf, fd, 4), WriteFailure);
  ::close(fd);
#endif
}

}  // namespace
}  // namespace vesmarin::cli
