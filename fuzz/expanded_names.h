// A fuzz input's names multiplied to many: the threaded sorts start at 16,384
// names and the external sort needs more input than its budget, far beyond
// what a fuzz input holds. Each name is its base name (a line of the input,
// in turn) as it is, with a number appended, or with a number put first, so
// that the list has equal names, names that differ only in their numbers and
// names whose first number is new.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vesmarin::fuzz {

// The lines of `text`, cut at LF only, so that they may hold CR and NUL; a
// final LF adds no empty line.
inline std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// `count` names made from `bases` (not empty) as above, bases[k % size] at k.
inline std::vector<std::string> ExpandedNames(const std::vector<std::string_view>& bases,
                                              std::size_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view base = bases[k % bases.size()];
    const std::size_t round = k / bases.size();
    switch (round % 3) {
      case 0:
        names.emplace_back(base);
        break;
      case 1:
        names.push_back(std::string(base) + std::to_string(round % 1000));
        break;
      default:
        names.push_back(std::to_string(round % 97) + std::string(base));
        break;
    }
  }
  return names;
}

}  // namespace vesmarin::fuzz
