// A folder of a test's own under the system's temporary folder, named by a
// random number, removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace vesmarin::cli::testing {

class TestFolder {
 public:
  TestFolder() {
    std::random_device random;
    for (;;) {
      const std::filesystem::path path =
          std::filesystem::temp_directory_path() / ("vesmarin-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(path)) {
        path_ = path.string();
        break;
      }
    }
  }
  ~TestFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& Path() const { return path_; }

  // `text` into the file `name` of the folder; the file's path.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
    return path_ + "/" + name;
  }

  // The names of what the folder holds.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::string path_;
};

}  // namespace vesmarin::cli::testing
