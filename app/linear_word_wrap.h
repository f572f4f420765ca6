// Word wrap whose cost stays in proportion to the text.
//
// Qt's word wrap (at word boundaries, and anywhere in a word too long for a
// line) measures, for every line of a paragraph, up to the next point where
// a line may break. Inside a long run with no such point (a name of a
// million digits) that is the rest of the run for every line of it: the
// layout takes time quadratic in the run's length. While a document holds a
// run longer than kLongestWordWrappedRun characters, it wraps anywhere
// instead: still at its width, but without the search. Once no such run is
// left, it wraps at word boundaries again.
#pragma once

#include <QObject>
#include <QString>
#include <QTextOption>
#include <functional>

class QPlainTextEdit;
class QTextDocument;
class QTextEdit;

namespace vesmarin::app {

inline constexpr qsizetype kLongestWordWrappedRun = 256;

// The length of the longest stretch of `text` in which Qt's layout finds no
// point to break a line: neither a break point by Unicode's line breaking
// rules nor a space (other than a no-break space). In UTF-16 code units;
// spaces count for no stretch.
qsizetype LongestUnbrokenRun(const QString& text);

// Watches the text of a memo or a text box, of which it is a child, and sets
// the widget's wrap mode as above now and on every change, before the
// change is laid out.
class LinearWordWrap : public QObject {
 public:
  explicit LinearWordWrap(QPlainTextEdit* memo);
  explicit LinearWordWrap(QTextEdit* box);

 private:
  using SetWrapMode = std::function<void(QTextOption::WrapMode)>;
  LinearWordWrap(QObject* widget, QTextDocument* document, SetWrapMode setWrapMode);
  void Check(int position, int removed, int added);

  QTextDocument* document_;
  SetWrapMode setWrapMode_;
  bool anywhere_ = false;
};

}  // namespace vesmarin::app
