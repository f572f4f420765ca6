// Keys within a line of text, picked as sort -k picks them: a key runs from a
// character of one field to a character of the same or a later field.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "vesmarin/numeric_key.h"

namespace vesmarin {

// One end of a key: character `character` of field `field`, both counted
// from 1, a character being a byte. For a key's start, the count starts after
// the field's leading blanks when `skipBlanks` is set. For a key's end, the
// key ends after that character, and character 0 is the field's last one.
struct KeyBound {
  std::size_t field = 1;
  std::size_t character = 1;
  bool skipBlanks = false;
};

struct LineKey {
  KeyBound start;
  std::optional<KeyBound> end;  // none: the key runs to the end of the line
  bool reverse = false;         // this key compares the other way round
  KeyKind kind = KeyKind::kText;
};

// How a line is cut into fields. With a separator, each field ends at the
// next separator, which belongs to neither field. Without one, a field is a
// run of blanks (space, tab, LF) and the non-blanks after it, so that a
// field's leading blanks are a part of it.
struct FieldSplit {
  std::optional<char> separator;
};

// The blanks that part fields and that skipBlanks passes over.
constexpr bool IsBlank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n';
}

// The text of `key` in `line`: empty where the line has no such field or
// character, and where the key's end lies before its start.
std::string_view KeyText(std::string_view line, const LineKey& key,
                         const FieldSplit& split) noexcept;

}  // namespace vesmarin
