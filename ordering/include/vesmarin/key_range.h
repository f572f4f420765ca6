// Where a key's text lies in a line, by GNU sort's rules (vesmarin/line_keys.h),
// for any line that gives its size() and its bytes by index: a view, or a
// line read from a file a block at a time. The line is walked from its start
// on, each walk forwards.
#pragma once

#include <cstddef>
#include <utility>

#include "vesmarin/line_keys.h"

namespace vesmarin {
namespace detail {

// Where field `field` (from 1) of `line` starts; the line's end when it has
// fewer fields.
template <class Line>
std::size_t FieldStart(const Line& line, std::size_t field, const FieldSplit& split) {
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
template <class Line>
std::size_t FieldEnd(const Line& line, std::size_t at, const FieldSplit& split) {
  const std::size_t size = line.size();
  if (split.separator) {
    while (at < size && line[at] != *split.separator) ++at;
  } else {
    while (at < size && IsBlank(line[at])) ++at;
    while (at < size && !IsBlank(line[at])) ++at;
  }
  return at;
}

template <class Line>
std::size_t SkipBlanks(const Line& line, std::size_t at) {
  while (at < line.size() && IsBlank(line[at])) ++at;
  return at;
}

// `count` characters on from `at`, at most to the line's end.
template <class Line>
std::size_t Advance(const Line& line, std::size_t at, std::size_t count) {
  return count >= line.size() - at ? line.size() : at + count;
}

}  // namespace detail

// The bytes [first, second) of `line` that KeyText gives: an empty range
// where the line has no such field or character, and where the key's end
// lies before its start.
template <class Line>
std::pair<std::size_t, std::size_t> KeyRange(const Line& line, const LineKey& key,
                                             const FieldSplit& split) {
  std::size_t begin = detail::FieldStart(line, key.start.field, split);
  if (key.start.skipBlanks) begin = detail::SkipBlanks(line, begin);
  begin = detail::Advance(line, begin, key.start.character - 1);
  std::size_t end = line.size();
  if (key.end) {
    end = detail::FieldStart(line, key.end->field, split);
    if (key.end->character == 0) {
      end = detail::FieldEnd(line, end, split);
    } else {
      if (key.end->skipBlanks) end = detail::SkipBlanks(line, end);
      end = detail::Advance(line, end, key.end->character);
    }
  }
  return end > begin ? std::pair{begin, end} : std::pair{begin, begin};
}

}  // namespace vesmarin
