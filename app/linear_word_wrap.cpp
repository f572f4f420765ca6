#include "linear_word_wrap.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

namespace vesmarin::app {
namespace {

bool HasLongRun(const QTextBlock& block) {
  // A block's length counts its line break too.
  return block.length() > kLongestWordWrappedRun + 1 &&
         LongestUnbrokenRun(block.text()) > kLongestWordWrappedRun;
}

}  // namespace

qsizetype LongestUnbrokenRun(const QString& text) {
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  qsizetype next = breaks.toNextBoundary();
  qsizetype longest = 0;
  qsizetype start = 0;
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (at == next) {
      start = at;
      next = breaks.toNextBoundary();
    }
    // The layout breaks at every space but a no-break one, wherever the
    // rules put the break points.
    const QChar c = text.at(at);
    if (c.isSpace() && c.decompositionTag() != QChar::NoBreak) {
      start = at + 1;
    } else {
      longest = std::max(longest, at + 1 - start);
    }
  }
  return longest;
}

LinearWordWrap::LinearWordWrap(QPlainTextEdit* memo)
    : LinearWordWrap(memo, memo->document(),
                     [memo](QTextOption::WrapMode mode) { memo->setWordWrapMode(mode); }) {}

LinearWordWrap::LinearWordWrap(QTextEdit* box)
    : LinearWordWrap(box, box->document(),
                     [box](QTextOption::WrapMode mode) { box->setWordWrapMode(mode); }) {}

LinearWordWrap::LinearWordWrap(QObject* widget, QTextDocument* document, SetWrapMode setWrapMode)
    : QObject(widget), document_(document), setWrapMode_(std::move(setWrapMode)) {
  setWrapMode_(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Emitted before the document's layout hears of the change.
  connect(document_, &QTextDocument::contentsChange, this, &LinearWordWrap::Check);
  Check(0, 0, document_->characterCount());
}

void LinearWordWrap::Check(int position, int, int added) {
  bool anywhere = false;
  if (anywhere_) {
    // The long run may have gone anywhere in the text.
    for (QTextBlock block = document_->begin(); block.isValid() && !anywhere;
         block = block.next()) {
      anywhere = HasLongRun(block);
    }
  } else {
    // Only the changed blocks can hold a new one.
    for (QTextBlock block = document_->findBlock(position);
         block.isValid() && block.position() <= position + added && !anywhere;
         block = block.next()) {
      anywhere = HasLongRun(block);
    }
  }
  if (anywhere == anywhere_) return;
  anywhere_ = anywhere;
  setWrapMode_(anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

}  // namespace vesmarin::app
