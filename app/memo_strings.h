// TMemoStrings: a memo's whole text as a name list text, read and replaced in
// one piece. It holds no names of its own; it is a view of one QPlainTextEdit.
#pragma once

#include <string>
#include <string_view>

class QPlainTextEdit;

namespace vesmarin::app {

// `text` with every line end (CR LF, a lone CR, a lone LF) made CR LF.
std::string WithCrLfLineEnds(std::string_view text);

class TMemoStrings {
 public:
  explicit TMemoStrings(QPlainTextEdit& memo) : memo_(memo) {}

  // The memo's text as UTF-8, byte for byte as held, with CR LF between its
  // lines (paragraph and line separators alike); the memo's wrapping of long
  // lines adds nothing.
  std::string Text() const;

  // Replaces the memo's text by `text`, line ends made CR LF. When that equals
  // the present text nothing happens at all: no change signal, and the caret,
  // selection and scroll position stay. Otherwise the whole text is set in one
  // call and the memo shows it from its first line, caret at the start.
  void SetText(std::string_view text);

 private:
  QPlainTextEdit& memo_;
};

}  // namespace vesmarin::app
