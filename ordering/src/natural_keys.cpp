#include "natural_keys.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "byte_rules.h"

namespace vesmarin::detail {
namespace {

constexpr std::size_t kKeyBytes = 19;

// The key's bytes as they are gathered, whether one of the name's bytes among
// them is zero, and whether some did not fit. Texts are copied and
// upper-cased eight bytes at a time.
class KeyBytes {
 public:
  // Appends upper-cased `text`, as far as it fits.
  void Text(std::string_view text) noexcept {
    const std::size_t stop = std::min(text.size(), kKeyBytes - used_);
    cut_ = cut_ || stop < text.size();
    if (stop == 0) return;
    zero_ = zero_ || std::memchr(text.data(), 0, stop) != nullptr;
    std::uint64_t words[3] = {};
    std::memcpy(words, text.data(), stop);
    for (std::uint64_t& word : words) word = UpperWord(word);
    std::memcpy(bytes_ + used_, words, stop);
    used_ += stop;
  }
  // Appends `byte` where it fits.
  void Byte(unsigned char byte) noexcept {
    if (used_ < kKeyBytes) {
      bytes_[used_++] = byte;
    } else {
      cut_ = true;
    }
  }
  bool Zero() const noexcept { return zero_; }
  bool Cut() const noexcept { return cut_; }

  // The bytes from `at` on as a number, the first one highest.
  template <class Word>
  Word Load(std::size_t at) const noexcept {
    Word word;
    std::memcpy(&word, bytes_ + at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) {
      if constexpr (sizeof word == 8) {
        word = __builtin_bswap64(word);
      } else {
        word = __builtin_bswap32(word);
      }
    }
    return word;
  }

 private:
  unsigned char bytes_[kKeyBytes + 5] = {};
  std::size_t used_ = 0;
  bool zero_ = false;
  bool cut_ = false;
};

}  // namespace

NaturalKey MakeNaturalKey(std::string_view name, std::uint32_t index, std::size_t skip,
                          bool& overflow) noexcept {
  const std::size_t prefixEnd = FindDigit(name, skip);
  const RunBounds run = RunAt(name, prefixEnd);
  overflow = Overflows(name, run.digits, run.end);
  KeyBytes bytes;
  bytes.Text(name.substr(skip, prefixEnd - skip));
  bytes.Byte(0);
  // The number's bytes without its leading zero bytes, after their count:
  // a longer number is a larger one.
  const auto number = static_cast<std::uint32_t>(
      overflow ? 0 : Value(name.substr(run.digits, run.end - run.digits)));
  const int count = static_cast<int>(std::bit_width(number) + 7) / 8;
  bytes.Byte(static_cast<unsigned char>(count));
  for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) {
    bytes.Byte(static_cast<unsigned char>(number >> shift));
  }
  bytes.Text(name.substr(run.end));
  NaturalKey key{{bytes.Load<std::uint64_t>(0), bytes.Load<std::uint64_t>(8)},
                 bytes.Load<std::uint32_t>(16) | (bytes.Cut() ? 0u : kHeldWhole),
                 index};
  if (overflow || bytes.Zero()) key.index |= kByName;
  return key;
}

std::size_t SharedPrefix(std::string_view name, std::string_view model,
                         std::size_t limit) noexcept {
  const std::size_t stop = std::min(limit, name.size());
  std::size_t k = WalkUpperWords<false>(name, model, 0, stop).at;
  while (k < stop && Upper(name[k]) == Upper(model[k])) ++k;
  return k;
}

}  // namespace vesmarin::detail
