#include "input_again.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "cli_errors.h"
#include "file_name_quoting.h"
#include "memory_budget.h"
#include "system/system_io.h"

namespace vesmarin::cli {
namespace {

// Whether `file` can be read again as it was read: a named regular file
// whose size is still the bytes read from it, all of it.
bool ReadableAgain(const InputFile& file) {
  if (file.name == "-" || file.firstLine != 1) return false;
  const std::optional<std::uint64_t> size = RegularInputBytes({file.name});
  return size && *size == file.end - file.begin;
}

// Writes `bytes` to a new temporary file in one of `folders`.
TemporaryFile CopyOf(std::string_view bytes, const std::vector<std::string>& folders,
                     std::size_t which) {
  TemporaryFile copy;
  const std::string& folder = folders[which % folders.size()];
  copy.CreateIn(folder, "vesmarin-sort-", Removal::kByTool);
  while (!bytes.empty()) {
    const std::int64_t written = system::WriteSome(copy.Fd(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : ENOSPC;
      throw TemporaryFileError("write failed: " + QuotedFileName(copy.Path()) + ": " +
                               std::strerror(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (const int error = copy.Close(); error != 0) {
    throw TemporaryFileError("write failed: " + QuotedFileName(copy.Path()) + ": " +
                             std::strerror(error));
  }
  return copy;
}

}  // namespace

InputAgain KeepForReadingAgain(InputText& input, const std::vector<std::string>& folders) {
  InputAgain again;
  const std::string_view text = input.Text();
  for (const InputFile& file : input.files) {
    again.shown.push_back(file.name);
    if (ReadableAgain(file)) {
      again.paths.push_back(file.name);
      continue;
    }
    again.copies.push_back(
        CopyOf(text.substr(file.begin, file.end - file.begin), folders, again.copies.size()));
    again.paths.push_back(again.copies.back().Path());
  }
  input.files.clear();
  input.bytes.Release();
  return again;
}

}  // namespace vesmarin::cli
