/*
 * Gives each test a fresh folder, creates entries in it and reads its contents back as a sorted
 * table. SetUp stores the new folder's path in folder_, which Make, Contents and TearDown all
 * start from. System differences sit in four helpers, written once for Windows and once for POSIX,
 * so the fixture's code is mostly shared.
 */
#include "folder_snapshot.h"

#if defined(_WIN32)
#include <windows.h>

#include <random>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace vesmarin::testing {
namespace {

namespace fs = std::filesystem;

// The calls on the system: a new folder, permissions and attributes.
#if defined(_WIN32)
void NewFolder(fs::path& folder) {
  std::random_device random;
  folder = fs::path(::testing::TempDir()) / ("output_file_" + std::to_string(random()));
  ASSERT_TRUE(fs::create_directory(folder)) << folder;
}

void SetMode(const fs::path& path, Kind kind, unsigned mode) {
  if (kind == Kind::kFile && mode == 0444) {
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  }
}

unsigned ModeOf(const fs::path& path, Kind kind) {
  if (kind != Kind::kFile) return 0;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a failed call would read
  // as 0444.
  const bool readOnly =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return readOnly ? 0444 : 0;
}

void MakeRemovable(const fs::directory_entry& entry) {
  ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
}
#else
void NewFolder(fs::path& folder) {
  std::string name = (fs::path(::testing::TempDir()) / "output_file_XXXXXX").string();
  // mkdtemp replaces the X's inside `name` itself. On failure ASSERT_NE returns here, `folder`
  // stays empty and TearDown has nothing to remove.
  ASSERT_NE(::mkdtemp(name.data()), nullptr) << name;
  folder = name;
}

void SetMode(const fs::path& path, Kind kind, unsigned mode) {
  if (kind != Kind::kLink) {
    // chmod ignores the umask, so the mode is set exactly; an entry that leaves out its mode gets
    // 0.
    ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0) << path;
  }
}

unsigned ModeOf(const fs::path& path, Kind kind) {
  if (kind == Kind::kLink) return 0;
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  // The mask drops the file type bits: 0100644 becomes 0644.
  return status.st_mode & 07777;
}

void MakeRemovable(const fs::directory_entry& entry) {
  // fs::permissions follows links, so a link would change its target or throw if that is missing.
  // A folder gets its permissions before the iterator steps into it.
  if (!entry.is_symlink()) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
  }
}
#endif

}  // namespace

void PrintTo(const Entry& entry, std::ostream* out) {
  static const char* const kKinds[] = {"file", "link", "folder"};
  *out << kKinds[static_cast<int>(entry.kind)] << " " << entry.path << " "
       << ::testing::PrintToString(entry.text) << " " << std::oct << entry.mode;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

fs::path Utf8Path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

void FolderTest::SetUp() {
#if !defined(_WIN32)
  oldUmask_ = ::umask(022);
#endif
  NewFolder(folder_);
}

void FolderTest::TearDown() {
#if !defined(_WIN32)
  ::umask(static_cast<mode_t>(oldUmask_));
#endif
  if (folder_.empty()) return;
  // Read-only folders and files of a test are made writable again first.
  for (const auto& entry : fs::recursive_directory_iterator(folder_)) MakeRemovable(entry);
  fs::remove_all(folder_);
}

// Parent folders are not created here, so a folder's entry has to be made before those inside it.
void FolderTest::Make(const Entry& entry) const {
  const fs::path path = folder_ / Utf8Path(entry.path);
  switch (entry.kind) {
    case Kind::kFile:
      // The temporary stream closes at the end of this statement, so the content is written before
      // SetMode can make the file read-only.
      std::ofstream(path, std::ios::binary) << entry.text;
      break;
    case Kind::kLink: {
      const std::string& text = entry.text;
      fs::create_symlink(
          text.starts_with("DIR/") ? folder_ / Utf8Path(text.substr(4)) : Utf8Path(text), path);
      break;
    }
    case Kind::kFolder:
      fs::create_directory(path);
      break;
  }
  SetMode(path, entry.kind, entry.mode);
}

std::vector<Entry> FolderTest::Contents() const {
  const std::string prefix = Utf8Of(folder_) + "/";
  std::vector<Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(folder_)) {
    const std::u8string relative = item.path().lexically_relative(folder_).generic_u8string();
    const std::string path(relative.begin(), relative.end());
    // Links are tested first because is_directory follows them and would list a link to a folder
    // as a folder.
    if (item.is_symlink()) {
      std::string text = Utf8Of(fs::read_symlink(item.path()));
      // With the folder /tmp/d, the target /tmp/d/x becomes DIR/x; the slash in the prefix keeps
      // /tmp/d2/x as it is.
      if (text.starts_with(prefix)) text = "DIR/" + text.substr(prefix.size());
      entries.push_back({path, Kind::kLink, text});
    } else if (item.is_directory()) {
      entries.push_back({path, Kind::kFolder, "", ModeOf(item.path(), Kind::kFolder)});
    } else {
      entries.push_back(
          {path, Kind::kFile, ReadFile(item.path()), ModeOf(item.path(), Kind::kFile)});
    }
  }
  // Directory iteration has no fixed order. Comparison is by bytes, so "a-b" sorts between "a" and
  // "a/b".
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.path < b.path; });
  return entries;
}

}  // namespace vesmarin::testing
