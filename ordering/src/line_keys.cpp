#include "vesmarin/line_keys.h"

#include <algorithm>

namespace vesmarin {
namespace {

// Where field `field` (from 1) of `line` starts; the line's end when it has
// fewer fields.
std::size_t FieldStart(std::string_view line, std::size_t field, const FieldSplit& split) noexcept {
  std::size_t at = 0;
  const std::size_t size = line.size();
  for (std::size_t passed = 1; passed < field && at < size; ++passed) {
    if (split.separator) {
      while (at < size && line[at] != *split.separator) ++at;
      if (at < size) ++at;
    } else {
      while (at < size && IsBlank(line[at])) ++at;
      while (at < size && !IsBlank(line[at])) ++at;
    }
  }
  return at;
}

// Where the field that starts at `at` ends.
std::size_t FieldEnd(std::string_view line, std::size_t at, const FieldSplit& split) noexcept {
  const std::size_t size = line.size();
  if (split.separator) {
    while (at < size && line[at] != *split.separator) ++at;
  } else {
    while (at < size && IsBlank(line[at])) ++at;
    while (at < size && !IsBlank(line[at])) ++at;
  }
  return at;
}

std::size_t SkipBlanks(std::string_view line, std::size_t at) noexcept {
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at;
}

// `count` characters on from `at`, at most to the line's end.
std::size_t Advance(std::string_view line, std::size_t at, std::size_t count) noexcept {
  return count >= line.size() - at ? line.size() : at + count;
}

}  // namespace

KeySpan KeyRange(std::string_view line, const LineKey& key, const FieldSplit& split) noexcept {
  std::size_t begin = FieldStart(line, key.start.field, split);
  if (key.start.skipBlanks) begin = SkipBlanks(line, begin);
  begin = Advance(line, begin, key.start.character - 1);
  std::size_t end = line.size();
  if (key.end) {
    end = FieldStart(line, key.end->field, split);
    if (key.end->character == 0) {
      end = FieldEnd(line, end, split);
    } else {
      if (key.end->skipBlanks) end = SkipBlanks(line, end);
      end = Advance(line, end, key.end->character);
    }
  }
  return {begin, end};
}

std::string_view KeyText(std::string_view line, const LineKey& key,
                         const FieldSplit& split) noexcept {
  const KeySpan span = KeyRange(line, key, split);
  return span.end > span.begin ? line.substr(span.begin, span.end - span.begin)
                               : std::string_view();
}

}  // namespace vesmarin
