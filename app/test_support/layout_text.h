// The texts the window's layout file holds, read as the XML it is, so that
// tests and benchmarks work on the same names as the window, however Qt
// Designer writes the file.
#pragma once

#include <string>

namespace vesmarin::app {

// The "plainText" property of the widget named `widgetName` in the Qt
// Designer file at `uiPath`, as UTF-8 with LF line ends. Throws
// std::runtime_error when the file cannot be read or is not well-formed XML,
// or when the widget or its own text is not there.
std::string LayoutPlainText(const std::string& uiPath, const std::string& widgetName);

// Memo2's text in the window's own layout file: the 681 built-in names in
// their stored order.
std::string BuiltInNamesText();

}  // namespace vesmarin::app
