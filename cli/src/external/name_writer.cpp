/*
 * Gathers sorted names in a block-sized buffer and writes it out when the next piece would not
 * fit. Long lines bypass the buffer, so it is flushed before them to keep the output in order.
 * Finish must come last, as no destructor writes what is still buffered.
 */
#include "external/name_writer.h"

#include "external/long_lines.h"
#include "system/system_io.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kOutputBlock = 1 << 20;

}  // namespace

NameWriter::NameWriter(const NameTarget& target) : longs_(target.longs) {
  end_ = LineEndBytes(target.lineEnd);
  if (*target.output) file_.emplace(**target.output);
  fd_ = file_ ? file_->Fd() : system::kStandardOutput;
  buffer_.reserve(kOutputBlock);
}

void NameWriter::Add(std::string_view name) {
  if (external::IsStandIn(name) && longs_ != nullptr) {
    Flush();
    longs_->Write(name, fd_);
    WriteAll(fd_, end_);
    return;
  }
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
  // The buffer is already empty here, flushed by the test above.
  if (lines.size() > kOutputBlock) {
    WriteAll(fd_, lines);
  } else {
    buffer_.append(lines);
  }
}

void NameWriter::AddLines(std::string_view lines, const std::vector<std::size_t>& standIns) {
  std::size_t done = 0;
  for (const std::size_t at : standIns) {
    if (at < done) continue;
    AddLines(lines.substr(done, at - done));
    Flush();
    longs_->Write(lines.substr(at, external::kStandInSize), fd_);
    done = at + external::kStandInSize;
  }
  AddLines(lines.substr(done));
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
