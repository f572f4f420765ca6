#include "file_name_quoting.h"

#include <cstdint>
#include <string_view>

#include "vesmarin/collation.h"
#include "vesmarin/internal/escapes.h"

namespace vesmarin::cli {
namespace {

// What one byte (or character) asks of the quoting.
enum class Kind {
  kPlain,       // needs no quotes
  kHarmless,    // needs no quotes, but rules out the double quotes
  kSpecial,     // a shell character: quoted, and double quotes still serve
  kAwkward,     // a shell character that rules out the double quotes too
  kApostrophe,  // '
  kControl,     // escaped as $'...'
};

Kind KindOf(char c, bool first) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (byte < 0x20 || byte >= 0x7f) return Kind::kControl;
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
    return Kind::kPlain;
  switch (c) {
    case '%':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case '@':
    case ']':
    case '_':
      return Kind::kPlain;
    case ' ':
    case ':':
      return Kind::kSpecial;
    case '#':
    case '~':
      return first ? Kind::kSpecial : Kind::kHarmless;
    case '{':
    case '}':
      return Kind::kHarmless;
    case '\'':
      return Kind::kApostrophe;
    default:
      return Kind::kAwkward;
  }
}

}  // namespace

std::string QuotedFileName(std::string_view name, Quoting quoting) {
  const bool utf8 = UserCodeSet() == "UTF-8";
  // The name's parts: a well-formed character of a UTF-8 code set counts as
  // one plain part.
  bool quote = quoting == Quoting::kAlways || name.empty();
  bool apostrophe = false;
  bool doubleQuotes = true;
  for (std::size_t at = 0; at < name.size(); ++at) {
    const std::size_t length = utf8 ? internal::Utf8SequenceLength(name.substr(at)) : 0;
    const Kind kind = length > 0 ? Kind::kPlain : KindOf(name[at], at == 0);
    if (length > 0) at += length - 1;
    if (kind == Kind::kApostrophe) apostrophe = true;
    if (kind == Kind::kHarmless || kind == Kind::kAwkward || kind == Kind::kControl)
      doubleQuotes = false;
    if (kind != Kind::kPlain && kind != Kind::kHarmless) quote = true;
  }
  if (!quote) return std::string(name);
  if (apostrophe && doubleQuotes) {
    // Put together a piece at a time: GCC 12 warns of a false overlap in
    // "\"" + std::string(name) under the package build's flags.
    std::string quoted(1, '"');
    quoted.append(name);
    quoted += '"';
    return quoted;
  }
  std::string out = "'";
  bool dollar = false;  // within $'...'
  for (std::size_t at = 0; at < name.size(); ++at) {
    const std::size_t length = utf8 ? internal::Utf8SequenceLength(name.substr(at)) : 0;
    const char c = name[at];
    if (length == 0 && KindOf(c, at == 0) == Kind::kControl) {
      if (!dollar) out += "'$'";
      dollar = true;
      internal::AppendEscaped(out, static_cast<std::uint8_t>(c));
      continue;
    }
    if (c == '\'') {
      out += "'\\''";  // closes the quotes (either kind), the apostrophe, opens them
    } else {
      if (dollar) out += "''";
      out.append(name.substr(at, length > 0 ? length : 1));
      if (length > 0) at += length - 1;
    }
    dollar = false;
  }
  return out + "'";
}

}  // namespace vesmarin::cli
