/*
 * Builds the natural sort key of a name that comes in pieces, without holding the whole name. The
 * number's digit count stands before its digits in the key, so the name is passed over twice:
 * NaturalKeyScan finds where the first number begins, where its leading zeros stop and where it
 * ends, and after its Finish, NaturalKeyWriter takes the same bytes again and writes the key. Both
 * keep their place between pieces, so a piece may end anywhere, even inside the number.
 */
#include "vesmarin/external/streamed_natural_key.h"

#include <algorithm>

#include "byte_rules.h"

namespace vesmarin::external {
namespace {

// Appends the text codes of `text`, upper-cased, to `out`.
void PutText(std::string_view text, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + 2 * text.size());
  char* at = out.data() + start;
  for (const char c : text) {
    const unsigned char byte = detail::Upper(c);
    // The lowest and highest two byte values take two bytes: 00 becomes 01 01, and FF becomes FE
    // FF. Order is kept, and no text code starts with the zero byte that Number writes.
    if (byte <= 0x01) {
      *at++ = '\x01';
      *at++ = static_cast<char>(byte + 1);
    } else if (byte >= 0xFE) {
      *at++ = '\xFE';
      *at++ = static_cast<char>(byte);
    } else {
      *at++ = static_cast<char>(byte);
    }
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
}

// Writes a count so that byte order is number order: below 0xF0 as one byte, above that as a
// length byte and the count, high byte first. 300 becomes F1 01 2C.
void PutCount(std::uint64_t count, std::string& out) {
  if (count < 0xF0) {
    out.push_back(static_cast<char>(count));
    return;
  }
  int bytes = 1;
  while (bytes < 8 && (count >> (8 * bytes)) != 0) ++bytes;
  out.push_back(static_cast<char>(0xF0 + bytes - 1));
  for (int b = bytes - 1; b >= 0; --b) out.push_back(static_cast<char>(count >> (8 * b)));
}

}  // namespace

// Moves through prefix, zeros, digits and suffix, never back: "ab007x" gives begin_ 2, digits_ 4
// and end_ 5.
void NaturalKeyScan::Add(std::string_view piece) noexcept {
  std::size_t k = 0;
  while (k < piece.size() && state_ != State::kSuffix) {
    const char c = piece[k];
    const bool digit = detail::IsDigit(c);
    if (state_ == State::kPrefix) {
      if (!digit) {
        ++k;
        continue;
      }
      // The digit is not consumed here; the same character goes on to the tests for zeros and
      // digits below.
      begin_ = size_ + k;
      state_ = State::kZeros;
    }
    if (state_ == State::kZeros) {
      if (c == '0') {
        ++k;
        continue;
      }
      digits_ = size_ + k;
      state_ = State::kDigits;
    }
    if (digit) {
      // Keeps one digit more than kLongestNumber at most, however long the number is.
      if (first_.size() <= detail::kLongestNumber) first_.push_back(c);
    } else {
      end_ = size_ + k;
      state_ = State::kSuffix;
    }
    ++k;
  }
  size_ += piece.size();
}

// Settles the offsets the name ended too early to set. Without a number all three equal the size.
void NaturalKeyScan::Finish() noexcept {
  if (state_ == State::kPrefix) begin_ = size_;
  if (state_ == State::kPrefix || state_ == State::kZeros) digits_ = size_;
  if (state_ != State::kSuffix) end_ = size_;
  state_ = State::kSuffix;
}

bool NaturalKeyScan::NumberFits() const noexcept {
  const std::uint64_t count = end_ - digits_;
  // At equal length, digit strings compare as their numbers do.
  return count < detail::kLongestNumber ||
         (count == detail::kLongestNumber && first_ <= detail::kLargestNumberDigits);
}

void NaturalKeyWriter::Number(std::string& out) {
  out.push_back('\0');
  PutCount(scan_.End() - scan_.Digits(), out);
  numbered_ = true;
}

void NaturalKeyWriter::Add(std::string_view piece, std::string& out) {
  while (!piece.empty()) {
    // A name without a number ends before this holds for a further byte, so Finish writes the
    // empty number.
    if (at_ == scan_.Begin() && !numbered_) Number(out);
    std::size_t size = piece.size();
    if (at_ < scan_.Begin()) {
      // The prefix, up to the number.
      size = static_cast<std::size_t>(std::min<std::uint64_t>(size, scan_.Begin() - at_));
      PutText(piece.substr(0, size), out);
    } else if (at_ >= scan_.End()) {
      // An odd last digit fills the high half of a byte: "123" gives 12 30. The count written
      // before tells it from "1230".
      if (high_ >= 0) out.push_back(static_cast<char>(high_ << 4));
      high_ = -1;
      PutText(piece, out);
    } else {
      // The number: leading zeros left out, two digits a byte.
      size = static_cast<std::size_t>(std::min<std::uint64_t>(size, scan_.End() - at_));
      for (std::size_t k = 0; k < size; ++k) {
        if (at_ + k < scan_.Digits()) continue;
        const int digit = piece[k] - '0';
        if (high_ < 0) {
          high_ = digit;
        } else {
          out.push_back(static_cast<char>(high_ << 4 | digit));
          high_ = -1;
        }
      }
    }
    at_ += size;
    piece.remove_prefix(size);
  }
}

void NaturalKeyWriter::Finish(std::string& out) {
  if (!numbered_) Number(out);
  if (high_ >= 0) out.push_back(static_cast<char>(high_ << 4));
  high_ = -1;
}

}  // namespace vesmarin::external
