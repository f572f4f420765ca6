// Names as vesmarin-sort reads and writes them, for the targets that run the
// tool (tool_run.h) and compare what it writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"

namespace vesmarin::fuzz {

// The names of input `text` in input order, each ended by `end` as the tool
// writes them: with '\n', names end at CR LF, a lone CR or a lone LF; with
// '\0' (-z), at NUL. The last name needs no end in the input.
inline std::string EndedNames(std::string_view text, char end) {
  std::string names;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (end == '\0' || (text[k] != '\r' && text[k] != '\n')) {
      names += text[k];
    } else {
      names += end;
      if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
    }
  }
  if (!names.empty() && names.back() != end) names += end;
  return names;
}

// The records of the tool's output `text`, each with its `end`.
inline std::vector<std::string_view> Records(std::string_view text, char end) {
  std::vector<std::string_view> records;
  for (std::size_t begin = 0; begin < text.size();) {
    const std::size_t stop = text.find(end, begin);
    Check(stop != std::string_view::npos, "an output record without its end");
    records.push_back(text.substr(begin, stop + 1 - begin));
    begin = stop + 1;
  }
  return records;
}

}  // namespace vesmarin::fuzz
