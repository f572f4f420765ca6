// What a temporary file's handle does on every system: it reports a file it
// cannot create, removes its file when it goes, and hands the file on when it
// is moved.
#include <cstring>
#include <utility>

#include "cli_errors.h"
#include "file_name_quoting.h"
#include "system/temporary_files.h"

namespace vesmarin::cli {

void TemporaryFile::CreateIn(const std::string& folder, const std::string& prefix,
                             Removal removal) {
  if (const int error = Create(folder, prefix, removal); error != 0) {
    throw TemporaryFileError("cannot create temporary file in " +
                             QuotedFileName(folder, Quoting::kAlways) + ": " +
                             std::strerror(error));
  }
}

TemporaryFile::~TemporaryFile() {
  Remove();
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : entry_(std::exchange(other.entry_, nullptr)),
      path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  if (this != &other) {
    Remove();
    entry_ = std::exchange(other.entry_, nullptr);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

}  // namespace vesmarin::cli
