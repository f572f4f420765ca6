/*
 * Writes and reads the bytes of a sorted run, in which a record stores only what its key and name
 * do not share with the record before. AppendRecord encodes a record, RunWriter gathers encoded
 * batches into large writes and shifts their samples to offsets in the run, and RunReader decodes
 * the records in order. The reader rebuilds each key and name from the last one, so it can start
 * only at a record encoded with no record before it.
 */
#include "vesmarin/external/run_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vesmarin::external {
namespace {

// The longest head of a record: four lengths of 32 bits and a position of
// 64, 7 bits a byte.
constexpr std::size_t kLongestHead = 4 * 5 + 10;
constexpr std::size_t kWriteBuffer = 1 << 20;

// Writes seven bits a byte, the lowest first, with the top bit set on all but the last byte: 300
// becomes AC 02.
char* PutNumber(char* at, std::uint64_t value) noexcept {
  while (value >= 0x80) {
    *at++ = static_cast<char>(value | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<char>(value);
  return at;
}

// Reads a number from [at, end); false where it runs past the end.
bool GetNumber(const char*& at, const char* end, std::uint64_t& value) noexcept {
  value = 0;
  // The limit on `shift` stops after ten bytes, enough for 64 bits.
  for (int shift = 0; at < end && shift < 64; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return true;
  }
  return false;
}

// The bytes `a` and `b` start with alike: eight at a time where they can.
std::size_t Shared(std::string_view a, std::string_view b) noexcept {
  const std::size_t size = std::min(a.size(), b.size());
  std::size_t k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; k + 8 <= size; k += 8) {
      std::uint64_t x = 0;
      std::uint64_t y = 0;
      std::memcpy(&x, a.data() + k, 8);
      std::memcpy(&y, b.data() + k, 8);
      // In little-endian order the lowest bits are the first byte in memory, so the trailing zeros
      // of the XOR count the equal bytes: a first difference at bit 19 means two.
      if (x != y) return k + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8);
    }
  }
  while (k < size && a[k] == b[k]) ++k;
  return k;
}

}  // namespace

void AppendRecord(std::string& bytes, std::string_view key, std::string_view name,
                  std::uint64_t position, const Record* before) {
  // After the key "apple9", "apple10" is stored as 5 shared bytes and the 2 bytes "10". Without a
  // record before, both shared lengths are zero and the record stands alone.
  const std::size_t keyShared = before != nullptr ? Shared(key, before->key) : 0;
  const std::size_t nameShared = before != nullptr ? Shared(name, before->name) : 0;
  char head[kLongestHead];
  char* at = PutNumber(head, keyShared);
  at = PutNumber(at, key.size() - keyShared);
  at = PutNumber(at, nameShared);
  at = PutNumber(at, name.size() - nameShared);
  at = PutNumber(at, position);
  bytes.append(head, static_cast<std::size_t>(at - head));
  bytes.append(key.substr(keyShared));
  bytes.append(name.substr(nameShared));
}

RunWriter::RunWriter(RunSink& sink) : sink_(sink) {
  buffer_.reserve(kWriteBuffer);
}

void RunWriter::AddRecords(std::string_view records, const std::vector<Sample>& samples) {
  // Sample offsets count from the start of this batch; size_, not yet advanced, makes them count
  // from the start of the run.
  for (const Sample& sample : samples) {
    samples_.push_back({sample.key, sample.position, size_ + sample.offset});
  }
  size_ += records.size();
  // The bytes waiting go out first, which keeps the run in order when the batch below is written
  // directly. A batch of kWriteBuffer bytes or more then always finds the buffer empty.
  if (buffer_.size() + records.size() > kWriteBuffer) {
    sink_.Write(buffer_);
    buffer_.clear();
  }
  if (records.size() >= kWriteBuffer) {
    sink_.Write(records);
  } else {
    buffer_.append(records);
  }
}

// Has to follow the last AddRecords: until then the tail of the run may sit only in the buffer.
void RunWriter::Flush() {
  sink_.Write(buffer_);
  buffer_.clear();
  buffer_.shrink_to_fit();
}

RunReader::RunReader(RunSource& source, std::size_t bufferSize)
    : source_(source), buffer_(std::max<std::size_t>(bufferSize, kLongestHead)) {}

// Makes at least `bytes` unread bytes available from begin_, or returns false when the source ends
// first, with what was read still there. It may move or reallocate the buffer, so pointers into it
// do not outlast a call.
bool RunReader::Fill(std::size_t bytes) {
  if (end_ - begin_ >= bytes) return true;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() < bytes) buffer_.resize(std::max(bytes, buffer_.size() * 2));
  // begin_ is 0 by now, so end_ alone is the number of unread bytes.
  while (end_ < bytes) {
    if (ended_) return false;
    const std::size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
      ended_ = true;
      return false;
    }
    end_ += got;
  }
  return true;
}

// Steps over the record returned last, then decodes the next. The views in current_ point into
// key_ and name_, not into the buffer, and hold until the next call.
bool RunReader::Next() {
  begin_ += size_;
  size_ = 0;
  current_ = {};
  // The head, of kLongestHead bytes at most: all that is left at the end.
  if (!Fill(kLongestHead) && end_ == begin_) return false;
  const char* const start = buffer_.data() + begin_;
  const char* at = start;
  const char* const end = buffer_.data() + end_;
  std::uint64_t keyShared = 0, keyRest = 0, nameShared = 0, nameRest = 0, position = 0;
  // A shared length may not exceed the key or name before it, or the resize below would pad it
  // with zero bytes.
  if (!GetNumber(at, end, keyShared) || !GetNumber(at, end, keyRest) ||
      !GetNumber(at, end, nameShared) || !GetNumber(at, end, nameRest) ||
      !GetNumber(at, end, position) || keyShared > key_.size() || nameShared > name_.size() ||
      keyRest > (1u << 31) || nameRest > (1u << 31)) {
    source_.CutShort();
  }
  const auto head = static_cast<std::size_t>(at - start);
  const std::size_t size = head + static_cast<std::size_t>(keyRest + nameRest);
  if (!Fill(size)) source_.CutShort();
  // Taken from begin_ anew, since Fill may have moved the bytes `start` and `at` point to.
  const char* bytes = buffer_.data() + begin_ + head;
  // Cuts the previous key down to the shared part, to which the rest is appended; the name goes
  // the same way.
  key_.resize(static_cast<std::size_t>(keyShared));
  key_.append(bytes, static_cast<std::size_t>(keyRest));
  name_.resize(static_cast<std::size_t>(nameShared));
  name_.append(bytes + keyRest, static_cast<std::size_t>(nameRest));
  size_ = size;
  current_ = {key_, name_, position};
  return true;
}

}  // namespace vesmarin::external
