/*
 * Turns an error report into a modal box of bounded size. The text is cut first in its number of
 * lines, then in the length of each; if that changed anything, the uncut text goes into the
 * details. ShowErrorBox builds the box, runs it and destroys it on return.
 */
#include "error_box.h"

#include <QMessageBox>
#include <QStringList>
#include <QTextEdit>

#include "linear_word_wrap.h"

namespace vesmarin::app {
namespace {

constexpr qsizetype kMaxLineLength = 120;
constexpr qsizetype kMaxLines = 12;
constexpr QChar kEllipsis = QChar(0x2026);

QString ElideLine(const QString& line) {
  if (line.size() <= kMaxLineLength) return line;
  // 119 / 2 = 59 from each end, so a shortened line has 59 + 1 + 59 = 119 characters.
  const qsizetype keep = (kMaxLineLength - 1) / 2;
  return line.left(keep) + kEllipsis + line.right(keep);
}

}  // namespace

QString VisibleErrorText(const QString& text) {
  QStringList lines = text.split(u'\n');
  if (lines.size() > kMaxLines) {
    // 11 / 2 = 5 lines from each end: 13 lines become 5 + 1 + 5 = 11.
    const qsizetype keep = (kMaxLines - 1) / 2;
    lines = lines.mid(0, keep) + QStringList{QString(kEllipsis)} + lines.mid(lines.size() - keep);
  }
  for (QString& line : lines) line = ElideLine(line);
  return lines.join(u'\n');
}

std::unique_ptr<QMessageBox> MakeErrorBox(const ErrorReport& report) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, report.caption, QString(),
                                           QMessageBox::Ok);
  box->setWindowModality(Qt::ApplicationModal);
  box->setTextFormat(Qt::PlainText);
  const QString visible = VisibleErrorText(report.text);
  box->setText(visible);
  if (visible != report.text) {
    box->setDetailedText(report.text);
    // The details may hold a million-digit run on one line.
    if (auto* details = box->findChild<QTextEdit*>()) {
      new LinearWordWrap(details);
    }
  }
  return box;
}

void ShowErrorBox(const ErrorReport& report) {
  MakeErrorBox(report)->exec();
}

}  // namespace vesmarin::app
