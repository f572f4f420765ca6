// The natural order's key (vesmarin/sort_key.h, format 1) of a name too long
// to hold, made from its bytes in pieces: a first pass finds where its first
// number lies, a second writes the key, so that neither holds more than a
// piece. The key's bytes are those NaturalSortKey makes of the whole name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesmarin::external {

// The first pass: the name's bytes in order, a piece at a time.
class NaturalKeyScan {
 public:
  void Add(std::string_view piece) noexcept;
  // Once every piece has been added.
  void Finish() noexcept;

  // The name's first digit run [begin, end), its significant digits from
  // `digits` on (at the name's end where it has none).
  std::uint64_t Begin() const noexcept { return begin_; }
  std::uint64_t Digits() const noexcept { return digits_; }
  std::uint64_t End() const noexcept { return end_; }
  // Whether the first number is at most 2147483647 (NaturalNumberFits).
  bool NumberFits() const noexcept;

 private:
  enum class State { kPrefix, kZeros, kDigits, kSuffix };
  State state_ = State::kPrefix;
  std::uint64_t size_ = 0;
  std::uint64_t begin_ = 0;
  std::uint64_t digits_ = 0;
  std::uint64_t end_ = 0;
  std::string first_;  // the first significant digits, up to 11
};

// The second pass: the same bytes in order again, the key's bytes appended
// to `out` as they come.
class NaturalKeyWriter {
 public:
  explicit NaturalKeyWriter(const NaturalKeyScan& scan) : scan_(scan) {}

  void Add(std::string_view piece, std::string& out);
  // Once every piece has been added.
  void Finish(std::string& out);

 private:
  void Number(std::string& out);

  const NaturalKeyScan& scan_;
  std::uint64_t at_ = 0;  // the offset of the next byte
  bool numbered_ = false;
  int high_ = -1;  // a digit waiting for the one that shares its byte
};

}  // namespace vesmarin::external
