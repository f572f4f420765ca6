/*
 * Serves a text already in memory through LongText's piecewise reading, and gives Collation
 * defaults that refuse block-wise work by throwing.
 */
#include <algorithm>
#include <cstring>

#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/long_text.h"

namespace vesmarin {

std::size_t HeldText::Read(std::uint64_t at, char* bytes, std::size_t room) {
  if (at >= text_.size()) return 0;
  // Below the text's size, so within std::size_t on 32-bit targets too.
  const auto offset = static_cast<std::size_t>(at);
  // With 10 bytes held, a read at 8 with room for 4 copies 2.
  const std::size_t size = std::min(room, text_.size() - offset);
  std::memcpy(bytes, text_.data() + offset, size);
  return size;
}

int Collation::CompareLong(LongText&, LongText&) const {
  throw Exception("this collation cannot compare texts a block at a time");
}

std::size_t Collation::LongKeyStart(LongText&, std::uint8_t*, std::size_t) const {
  throw Exception("this collation cannot make keys a block at a time");
}

}  // namespace vesmarin
