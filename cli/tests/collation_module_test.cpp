// vesmarin-sort opens its collation module only for the collation order or
// a locale: copied where no module lies beside it, the natural order still
// sorts and the rest ends in one line and exit status 2; with the module put
// at its place relative to the copy, the collation order sorts again.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "test_labels.h"
#include "tool_process.h"

namespace vesmarin::cli {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::ToolRun;
using vesmarin::testing::LabelName;

// A folder of its own holding a copy of the tool in bin/, and the module at
// its place relative to the copy when asked for.
class ToolCopy {
 public:
  explicit ToolCopy(bool withModule) {
    std::random_device random;
    do {
      root_ = fs::temp_directory_path() / ("vesmarin-module-" + std::to_string(random()));
    } while (!fs::create_directory(root_));
    const fs::path tool(VESMARIN_SORT_PATH);
    fs::create_directory(root_ / "bin");
    tool_ = root_ / "bin" / tool.filename();
    fs::copy_file(tool, tool_);
    if (!withModule) return;
    const fs::path module = fs::path(VESMARIN_SORT_PATH).parent_path() /
                            VESMARIN_COLLATION_MODULE_FROM_TOOL / VESMARIN_COLLATION_MODULE_FILE;
    const fs::path copy = root_ / "bin" / VESMARIN_COLLATION_MODULE_FROM_TOOL;
    fs::create_directories(copy);
    fs::copy_file(module, copy / VESMARIN_COLLATION_MODULE_FILE);
  }
  ~ToolCopy() {
    std::error_code error;
    fs::remove_all(root_, error);
  }
  ToolCopy(const ToolCopy&) = delete;
  ToolCopy& operator=(const ToolCopy&) = delete;

  std::string Tool() const { return tool_.string(); }

 private:
  fs::path root_;
  fs::path tool_;
};

struct ModuleCase {
  const char* label;
  std::vector<std::string> arguments;
  bool withModule;
  std::string out = "";  // empty: the one line of a missing module, exit status 2
};

class CollationModuleTest : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(CollationModuleTest, OpenedOnlyWhenAskedFor) {
  const ModuleCase& c = GetParam();
  const ToolCopy copy(c.withModule);
  const ToolRun run =
      RunTool(copy.Tool(), c.arguments, "b\nA10.gif\na2.gif\n\xc3\x84\n", {"LC_ALL=en_US.UTF-8"});
  if (!c.out.empty()) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    return;
  }
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  const std::string start = "vesmarin-sort: cannot load the collation module: ";
  const std::string end =
      std::string(VESMARIN_COLLATION_MODULE_FILE) + ": No such file or directory\n";
  EXPECT_TRUE(run.err.starts_with(start) && run.err.ends_with(end) &&
              run.err.find('\n') == run.err.size() - 1)
      << run.err;
}

const ModuleCase kCases[] = {
    {.label = "NaturalOrderNeedsNoModule",
     .arguments = {},
     .withModule = false,
     .out = "a2.gif\nA10.gif\nb\n\xc3\x84\n"},
    {.label = "NaturalOrderOptionsWithoutModule",
     .arguments = {"-r", "-u", "--order=natural"},
     .withModule = false,
     .out = "\xc3\x84\nb\nA10.gif\na2.gif\n"},
    {.label = "CollationOrderWithoutModule", .arguments = {"--order=default"}, .withModule = false},
    {.label = "LocaleWithoutModule", .arguments = {"--locale=en_US"}, .withModule = false},
    {.label = "CollationKeyWithoutModule",
     .arguments = {"--order=collation", "-k1,1"},
     .withModule = false},
    {.label = "ModuleFoundBesideTheCopy",
     .arguments = {"--order=collation", "--locale=en_US"},
     .withModule = true,
     .out = "\xc3\x84\nA10.gif\na2.gif\nb\n"},
};
INSTANTIATE_TEST_SUITE_P(Cases, CollationModuleTest, ::testing::ValuesIn(kCases), LabelName{});

}  // namespace
}  // namespace vesmarin::cli
