/*
 * Cuts a key's text out of its line as a view, without copying the bytes.
 */
#include "vesmarin/line_keys.h"

#include "vesmarin/key_range.h"

namespace vesmarin {

std::string_view KeyText(std::string_view line, const LineKey& key,
                         const FieldSplit& split) noexcept {
  const auto [begin, end] = KeyRange(line, key, split);
  return line.substr(begin, end - begin);
}

}  // namespace vesmarin
