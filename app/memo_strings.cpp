/*
 * Reads and replaces a memo's whole text as UTF-8 with CR LF line ends. SetText brings its input
 * to the same form that Text returns, so that the two can be compared byte for byte and an equal
 * text leaves the memo untouched.
 */
#include "memo_strings.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <cstddef>

#include "vesmarin/line_ends.h"

namespace vesmarin::app {

std::string WithCrLfLineEnds(std::string_view text) {
  std::string result;
  // An eighth extra leaves room for added CRs; with very short lines the string may still grow.
  result.reserve(text.size() + text.size() / 8);
  ForEachLine(text, NulRule::kInLine, [&](std::size_t begin, std::size_t end, bool ended) {
    result.append(text.substr(begin, end - begin));
    // A last line without a line end gets none.
    if (ended) result += "\r\n";
  });
  return result;
}

std::string TMemoStrings::Text() const {
  // toRawText, not toPlainText: the latter turns no-break spaces into spaces.
  QString raw = memo_.document()->toRawText();
  const QString lineEnd = QStringLiteral("\r\n");
  raw.replace(QChar::ParagraphSeparator, lineEnd).replace(QChar::LineSeparator, lineEnd);
  const QByteArray utf8 = raw.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

void TMemoStrings::SetText(std::string_view text) {
  const std::string normalised = WithCrLfLineEnds(text);
  if (normalised == Text()) return;
  memo_.setPlainText(
      QString::fromUtf8(normalised.data(), static_cast<qsizetype>(normalised.size())));
  memo_.moveCursor(QTextCursor::Start);
  memo_.verticalScrollBar()->setValue(memo_.verticalScrollBar()->minimum());
}

}  // namespace vesmarin::app
