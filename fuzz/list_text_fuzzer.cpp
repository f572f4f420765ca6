// Filling a list from any text, joining it and filling again: the names are the
// text's lines as an independent reading of the line rules finds them, no name
// holds CR, LF or NUL, the joined text is exactly each name followed by CR LF,
// and filling from the joined text gives the same names back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "list_names.h"
#include "vesmarin/string_list.h"

namespace vesmarin::fuzz {
namespace {

// The lines of `text` read another way: cut at the first NUL, turn every
// CR LF, then every remaining CR, into LF, and split at LF; a final line end
// adds no empty line.
std::vector<std::string> ReferenceLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::string unified;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
    unified += text[k] == '\r' ? '\n' : text[k];
  }
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < unified.size()) {
    std::size_t end = unified.find('\n', begin);
    if (end == std::string::npos) end = unified.size();
    lines.push_back(unified.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

using vesmarin::testing::Names;

std::string Describe(const std::vector<std::string>& names) {
  std::string out = std::to_string(names.size()) + " names:";
  for (std::size_t k = 0; k < names.size() && k < 20; ++k) out += " \"" + Escaped(names[k]) + "\"";
  return out;
}

}  // namespace
}  // namespace vesmarin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vesmarin::fuzz;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  vesmarin::TStringList list;
  list.SetText(text);
  const std::vector<std::string> names = Names(list);
  const std::vector<std::string> expected = ReferenceLines(text);
  if (names != expected) {
    Fail("filled " + Describe(names) + " but the lines are " + Describe(expected) + " of \"" +
         Escaped(text) + "\"");
  }
  for (const std::string& name : names) {
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      Fail("a name holds a line end or NUL: \"" + Escaped(name) + "\"");
    }
  }

  const std::string joined = list.Text();
  std::size_t at = 0;
  for (const std::string& name : names) {
    if (joined.compare(at, name.size(), name) != 0 ||
        joined.compare(at + name.size(), 2, "\r\n") != 0) {
      Fail("joined text \"" + Escaped(joined) + "\" differs at byte " + std::to_string(at));
    }
    at += name.size() + 2;
  }
  if (at != joined.size()) {
    Fail("joined text has " + std::to_string(joined.size()) + " bytes, the names and line ends " +
         std::to_string(at));
  }

  vesmarin::TStringList again;
  again.SetText(joined);
  if (Names(again) != names) {
    Fail("filled again " + Describe(Names(again)) + " but first " + Describe(names));
  }
  if (again.Text() != joined) Fail("joined again differs");
  return 0;
}
