// A folder of a test's own, and all that it holds read back as a table, so
// that a test compares what a command left behind (a temporary file
// included) with what it expects.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vesmarin::testing {

enum class Kind { kFile, kLink, kFolder };

// One thing in the folder. Paths are UTF-8 with '/' between folders; in a
// link's text, DIR/ stands for the folder's absolute path.
struct Entry {
  std::string path;  // relative to the folder
  Kind kind;
  std::string text;   // a file's content, a link's target
  unsigned mode = 0;  // a file's or folder's permission bits; on Windows a
                      // file's read-only attribute, as 0444 (0 without it)

  bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out);

// The bytes a file holds.
std::string ReadFile(const std::filesystem::path& path);

// The path named by UTF-8 `text`, and a path in UTF-8 (with the system's
// separators).
std::filesystem::path Utf8Path(const std::string& text);
std::string Utf8Of(const std::filesystem::path& path);

// A new folder for each test (on POSIX under umask 022: a new file is 0644),
// removed afterwards with all it holds, read-only things included.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes `entry` in the folder.
  void Make(const Entry& entry) const;

  // All that the folder holds, by path, links not followed.
  std::vector<Entry> Contents() const;

  std::filesystem::path folder_;

#if !defined(_WIN32)
 private:
  unsigned oldUmask_ = 0;
#endif
};

}  // namespace vesmarin::testing
