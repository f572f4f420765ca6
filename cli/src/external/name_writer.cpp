#include "external/name_writer.h"

#include "system/system_io.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kOutputBlock = 1 << 20;

}  // namespace

NameWriter::NameWriter(const NameTarget& target) {
  end_ = LineEndBytes(target.lineEnd);
  if (*target.output) file_.emplace(**target.output);
  fd_ = file_ ? file_->Fd() : system::kStandardOutput;
  buffer_.reserve(kOutputBlock);
}

void NameWriter::Add(std::string_view name) {
  if (buffer_.size() + name.size() + end_.size() > kOutputBlock) Flush();
  if (name.size() + end_.size() > kOutputBlock) {
    WriteAll(fd_, name);
    WriteAll(fd_, end_);
    return;
  }
  buffer_.append(name);
  buffer_.append(end_);
}

void NameWriter::AddLines(std::string_view lines) {
  if (buffer_.size() + lines.size() > kOutputBlock) Flush();
  if (lines.size() > kOutputBlock) {
    WriteAll(fd_, lines);
  } else {
    buffer_.append(lines);
  }
}

void NameWriter::Finish() {
  Flush();
  if (file_) file_->Commit();
}

void NameWriter::Flush() {
  WriteAll(fd_, buffer_);
  buffer_.clear();
}

}  // namespace vesmarin::cli
