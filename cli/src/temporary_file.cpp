// What a temporary file's handle does on every system: it removes its file
// when it goes, and hands the file on when it is moved.
#include <utility>

#include "temporary_files.h"

namespace vesmarin::cli {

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
