// vesmarin-sort whose sort in memory runs out of memory (a budget, -S, larger
// than the address-space limit leaves): the input, read again from its file
// or, from a pipe, from a temporary copy of what was read, is sorted through
// runs in temporary files with a lower budget, the same bytes as without the
// limit; so is a file whose reading runs out of memory. Where nothing can be
// done, one line and exit code 2. The temporary folder is empty afterwards
// either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "test_folder.h"
#include "tool_process.h"

namespace vesmarin::cli {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ToolRun;

const std::string kTool = VESMARIN_SORT_PATH;

using Folder = testing::TestFolder;

TEST(MemoryFallbackTest, SortInMemoryOutOfMemoryGoesThroughRuns) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no ulimit: a process's address space is not limited so";
#elif defined(VESMARIN_SANITIZED)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limits leave";
#else
  // A million names IMG_0.jpg ... IMG_999999.jpg in a scrambled order (7919
  // is prime to 10^6): 15 MB, whose sort in memory takes more than 60 MB.
  constexpr int kCount = 1000000;
  std::string input;
  std::string natural;
  for (int k = 0; k < kCount; ++k) {
    input += "IMG_" + std::to_string(static_cast<long long>(k) * 7919 % kCount) + ".jpg\n";
    natural += "IMG_" + std::to_string(k) + ".jpg\n";
  }
  const Folder files;
  const std::string path = files.Path() + "/names";
  std::ofstream(path, std::ios::binary) << input;
  const Folder temporary;
  auto limited = [&](const char* limit, const std::string& options, bool fromPipe) {
    return RunTool("/bin/sh",
                   {"-c", std::string("ulimit -v ") + limit + "; exec '" + kTool + "' -S 1G -T '" +
                              temporary.Path() + "' " + options +
                              (fromPipe ? std::string() : " '" + path + "'")},
                   fromPipe ? input : "", {"LC_ALL=en_US.UTF-8"});
  };
  const ToolRun collated = RunTool(kTool, {"--order=default", path}, "", {"LC_ALL=en_US.UTF-8"});
  ASSERT_EQ(collated.exitCode, 0) << collated.err;
  // Without the fallback each of these ends "out of memory": the sort in
  // memory does not fit, the runs do.
  const struct {
    const char* limit;
    const char* options;
    const std::string& expected;
  } cases[] = {{"60000", "", natural},
               {"60000", "-s", natural},
               {"100000", "--order=default", collated.out}};
  for (const auto& c : cases) {
    for (const bool fromPipe : {false, true}) {
      const ToolRun run = limited(c.limit, c.options, fromPipe);
      const std::string what =
          std::string(c.limit) + " " + c.options + (fromPipe ? " pipe" : " file");
      EXPECT_EQ(run.exitCode, 0) << what << ": " << run.err;
      EXPECT_EQ(run.err, "") << what;
      EXPECT_TRUE(run.out == c.expected) << what << ": the output differs";
      EXPECT_TRUE(temporary.Entries().empty()) << what;
    }
  }
  // Too little to read the whole input: a file is read again in chunks; what
  // came from a pipe is gone, and the tool ends with one line, nothing
  // written, nothing left.
  const ToolRun reread = limited("30000", "", false);
  EXPECT_EQ(reread.exitCode, 0) << reread.err;
  EXPECT_TRUE(reread.out == natural) << "the output differs";
  EXPECT_TRUE(temporary.Entries().empty());
  const ToolRun failed = limited("30000", "", true);
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_TRUE(
      failed.err.starts_with("vesmarin-sort: out of memory within the address-space limit "
                             "of 29 MiB (ulimit -v 30000)"))
      << failed.err;
  EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << failed.err;
  EXPECT_EQ(failed.out, "");
  EXPECT_TRUE(temporary.Entries().empty());
#endif
}

}  // namespace
}  // namespace vesmarin::cli
