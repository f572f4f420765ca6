/*
 * Writes records to a temporary file and reads them back, each as a 16-byte header followed by its
 * key and name. AppendRecord lays records out in memory, RunWriter gathers such blocks in a 1 MiB
 * buffer and needs Finish to put the last of them in the file, and RunReader steps through them
 * with Next. With a compress program, fd_ is a pipe to or from it rather than the file, and the
 * pipe is closed before the program is waited for.
 */
#include "run_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli_errors.h"
#include "system_io.h"

#ifdef _WIN32
#include <io.h>
#define VESMARIN_CLOSE _close
#else
#include <unistd.h>
#define VESMARIN_CLOSE close
#endif

namespace vesmarin::cli {
namespace {

constexpr std::size_t kHeader = 16;
constexpr std::size_t kWriteBuffer = 1 << 20;

[[noreturn]] void FailIn(const std::string& folder, int error) {
  throw TemporaryFileError("cannot create a temporary file in " + folder + ": " +
                           std::strerror(error));
}

void CloseFd(int& fd) {
  if (fd >= 0) ::VESMARIN_CLOSE(fd);
  fd = -1;
}

}  // namespace

void AppendRecord(std::string& bytes, std::string_view key, std::string_view name,
                  std::uint64_t position) {
  // Two 4-byte lengths and the 8-byte position, in the machine's own byte order: a key of 5 bytes
  // and a name of 3 take 16 + 5 + 3 = 24 bytes.
  char header[kHeader];
  const auto keySize = static_cast<std::uint32_t>(key.size());
  const auto nameSize = static_cast<std::uint32_t>(name.size());
  std::memcpy(header, &keySize, 4);
  std::memcpy(header + 4, &nameSize, 4);
  std::memcpy(header + 8, &position, 8);
  bytes.append(header, kHeader);
  bytes.append(key);
  bytes.append(name);
}

RunWriter::RunWriter(TemporaryFile& file, const std::string& folder, const std::string& compress)
    : file_(file), folder_(folder) {
  fd_ = file_.Fd();
  if (!compress.empty()) fd_ = process_.Start(compress, false, file_.Fd());
  buffer_.reserve(kWriteBuffer);
}

RunWriter::~RunWriter() {
  if (fd_ != file_.Fd()) CloseFd(fd_);
}

void RunWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::int64_t written = system::WriteSome(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      // Kept now, as closing the pipe may change errno before FailIn reports it.
      const int error = errno;
      if (error == EINTR) continue;
      if (fd_ != file_.Fd()) {
        // The compress program has gone: its status tells why.
        CloseFd(fd_);
        process_.Finish();
      }
      FailIn(folder_, error);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void RunWriter::AddRecords(std::string_view records, const std::vector<Sample>& samples) {
  for (const Sample& sample : samples) {
    // Offsets count from the start of this block; size_, not yet advanced, makes them count from
    // the start of the run, before any compression.
    samples_.push_back({sample.key, sample.position, size_ + sample.offset});
  }
  size_ += records.size();
  // With 1,000,000 bytes buffered, 100,000 more would pass 1,048,576, so the buffer goes out
  // first. This also keeps the order when a large block skips the buffer below.
  if (buffer_.size() + records.size() > kWriteBuffer) {
    Write(buffer_);
    buffer_.clear();
  }
  if (records.size() >= kWriteBuffer) {
    Write(records);
  } else {
    buffer_.append(records);
  }
}

void RunWriter::Finish() {
  Write(buffer_);
  buffer_.clear();
  buffer_.shrink_to_fit();
  if (fd_ != file_.Fd()) {
    // The program sees the end of its input only when the pipe closes; waiting for it before that
    // would never end.
    CloseFd(fd_);
    fd_ = file_.Fd();
    process_.Finish();
  }
  // Some file systems report a failed write only on close, so its result counts too.
  if (const int error = file_.Close(); error != 0) FailIn(folder_, error);
  fd_ = -1;
}

RunReader::RunReader(const TemporaryFile& file, const std::string& folder,
                     const std::string& compress, std::size_t bufferSize, std::uint64_t offset)
    : folder_(folder), buffer_(std::max<std::size_t>(bufferSize, kHeader)) {
  fd_ = file.OpenForReading();
  if (fd_ < 0) FailIn(folder_, errno);
  if (offset > 0 && !system::Seek(fd_, static_cast<std::int64_t>(offset))) FailIn(folder_, errno);
  if (!compress.empty()) {
    // A file_ of 0 or more tells Fill that a program feeds fd_ and must be waited for at the end.
    file_ = fd_;
    fd_ = -1;
    fd_ = process_.Start(compress, true, file_);
  }
}

RunReader::~RunReader() {
  CloseFd(fd_);
  CloseFd(file_);
}

// Moves the unread bytes to the front and may reallocate the buffer, so views into it from before
// the call no longer hold.
bool RunReader::Fill(std::size_t bytes) {
  if (end_ - begin_ >= bytes) return true;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() < bytes) buffer_.resize(std::max(bytes, buffer_.size() * 2));
  while (end_ < bytes) {
    if (ended_) return false;
    const std::int64_t got = system::ReadSome(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) {
      if (errno == EINTR) continue;
      FailIn(folder_, errno);
    }
    if (got == 0) {
      ended_ = true;
      // What the compress program gave is whole only when it exits with 0.
      if (file_ >= 0) {
        CloseFd(fd_);
        process_.Finish();
      }
      return false;
    }
    end_ += static_cast<std::size_t>(got);
  }
  return true;
}

bool RunReader::Next() {
  // A null name pointer means no record has been read yet; an empty name still points into the
  // buffer, so its header is counted.
  begin_ += current_.key.size() + current_.name.size() + (current_.name.data() ? kHeader : 0);
  current_ = {};
  if (!Fill(kHeader)) {
    // Bytes left over are part of a header; a run that ends between records leaves none.
    if (end_ != begin_)
      throw TemporaryFileError("a temporary file in " + folder_ + " was cut short");
    return false;
  }
  std::uint32_t keySize = 0;
  std::uint32_t nameSize = 0;
  std::memcpy(&keySize, buffer_.data() + begin_, 4);
  std::memcpy(&nameSize, buffer_.data() + begin_ + 4, 4);
  const std::size_t size = kHeader + keySize + nameSize;
  if (!Fill(size)) throw TemporaryFileError("a temporary file in " + folder_ + " was cut short");
  // Taken only after the second Fill, which may have moved the record.
  const char* at = buffer_.data() + begin_;
  std::memcpy(&current_.position, at + 8, 8);
  current_.key = {at + kHeader, keySize};
  current_.name = {at + kHeader + keySize, nameSize};
  return true;
}

}  // namespace vesmarin::cli
