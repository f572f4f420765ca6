/*
 * Cuts one memo's text out of a Designer file with plain string searches, each starting where the
 * one before it matched, then undoes the XML escapes.
 */
#include "builtin_names.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace vesmarin::testing {
namespace {

// Undoes the XML escapes a Designer file uses in text.
std::string Unescape(std::string text) {
  // "&amp;" comes last: decoded first, "&amp;lt;" would become "&lt;" and then wrongly "<".
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : kEntities) {
    const std::string from(entity);
    // Searching on from at + 1 skips the character just put in, so "&amp;amp;" ends as "&amp;".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
      text.replace(at, from.size(), character);
    }
  }
  return text;
}

}  // namespace

std::string LayoutMemoText(const std::string& uiPath, const std::string& memoName) {
  std::ifstream file(uiPath, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + uiPath);
  std::stringstream content;
  content << file.rdbuf();
  const std::string ui = content.str();

  const std::size_t widget = ui.find("name=\"" + memoName + "\"");
  // A failed search gives npos, and a search from npos fails too, so a miss carries through to
  // `close`.
  const std::size_t property = ui.find("<property name=\"plainText\">", widget);
  const std::size_t open = ui.find('>', ui.find("<string", property));
  const std::size_t close = ui.find("</string>", open);
  if (widget == std::string::npos || property == std::string::npos || close == std::string::npos) {
    throw std::runtime_error("no text of " + memoName + " in " + uiPath);
  }
  // `open` is the tag's own '>': in "<string>ab</string>" it is 7 and `close` 10, which leaves 2
  // characters from 8 on.
  return Unescape(ui.substr(open + 1, close - open - 1));
}

std::string BuiltInNamesText() {
  return LayoutMemoText(VESMARIN_LAYOUT_FILE, "Memo2");
}

}  // namespace vesmarin::testing
