// The 681 names the window starts with, read from its layout file, so that
// tests and benchmarks work on the same list as the window.
#pragma once

#include <string>

namespace vesmarin::testing {

// The plain text of the memo `memoName` in the Qt Designer file at `uiPath`,
// with its line ends as LF. Throws std::runtime_error when the file or the
// memo cannot be found.
std::string LayoutMemoText(const std::string& uiPath, const std::string& memoName);

// Memo2's text in the window's own layout file.
std::string BuiltInNamesText();

}  // namespace vesmarin::testing
