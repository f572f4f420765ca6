// A text too long to hold in memory (a line of a file of its own), which a
// Collation reads a block at a time, from where it needs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesmarin {

class LongText {
 public:
  virtual ~LongText() = default;

  // The text's length in bytes.
  virtual std::uint64_t Size() const = 0;
  // Puts up to `room` bytes of the text from byte `at` on into `bytes` and
  // returns their count: `room`, or what is left where less is. Throws
  // where the text cannot be read.
  virtual std::size_t Read(std::uint64_t at, char* bytes, std::size_t room) = 0;
};

// A text held in memory, read as a LongText.
class HeldText final : public LongText {
 public:
  explicit HeldText(std::string_view text) noexcept : text_(text) {}

  std::uint64_t Size() const override { return text_.size(); }
  std::size_t Read(std::uint64_t at, char* bytes, std::size_t room) override;

 private:
  std::string_view text_;
};

}  // namespace vesmarin
