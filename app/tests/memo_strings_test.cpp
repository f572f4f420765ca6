// TMemoStrings over a real QPlainTextEdit: whole text read byte for byte, and
// replaced only when it differs.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "memo_strings.h"

using vesmarin::app::TMemoStrings;
using vesmarin::app::WithCrLfLineEnds;

// Lets QTest carry std::string in its data columns.
Q_DECLARE_METATYPE(std::string)

namespace {

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Shows `memo` small enough to scroll, holding `count` lines.
bool ShowWithLines(QPlainTextEdit& memo, int count) {
  memo.resize(200, 100);
  memo.show();
  // On false the memo is left without its lines, so callers wrap the call in QVERIFY.
  if (!QTest::qWaitForWindowExposed(&memo)) return false;
  TMemoStrings(memo).SetText(Lines(count));
  return true;
}

}  // namespace

class MemoStringsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // QTest runs the slot of the same name without _data once for each row.
  void lineEndsBecomeCrLf_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("expected");
    QTest::newRow("empty") << std::string() << std::string();
    QTest::newRow("CR LF stays") << std::string("a\r\nb\r\n") << std::string("a\r\nb\r\n");
    QTest::newRow("lone LF") << std::string("a\nb") << std::string("a\r\nb");
    QTest::newRow("lone CR") << std::string("a\rb\r") << std::string("a\r\nb\r\n");
    QTest::newRow("LF CR is two ends") << std::string("b\n\ra") << std::string("b\r\n\r\na");
    QTest::newRow("blank lines") << std::string("\n\n") << std::string("\r\n\r\n");
  }
  void lineEndsBecomeCrLf() {
    QFETCH(std::string, text);
    QFETCH(std::string, expected);
    QCOMPARE(WithCrLfLineEnds(text), expected);
  }

  // What is set comes back byte for byte: no-break spaces, tabs, spaces at
  // either end, letters outside ASCII, blank lines.
  void textComesBackByteForByte_data() {
    QTest::addColumn<std::string>("text");
    // The literal is split because a hex escape takes in every hex digit after it: "\xA01" would
    // be read as one escape.
    QTest::newRow("no-break space") << std::string(
        "A\xC2\xA0"
        "1.gif\r\n");
    QTest::newRow("tabs and spaces") << std::string("\tA1.gif  \r\n  b \t\r\n");
    QTest::newRow("non-ASCII") << std::string("\xC3\xA9t\xC3\xA9 2.gif\r\n\xE6\x97\xA5 1\r\n");
    QTest::newRow("outside the BMP") << std::string("\xF0\x9F\x98\x80 3.gif\r\n");
    QTest::newRow("blank lines") << std::string("\r\n\r\nA1.gif\r\n\r\n");
    QTest::newRow("no final line end") << std::string("A2.gif\r\nA1.gif");
  }
  void textComesBackByteForByte() {
    QFETCH(std::string, text);
    QPlainTextEdit memo;
    TMemoStrings lines(memo);
    lines.SetText(text);
    QCOMPARE(lines.Text(), text);
  }

  // A line separator (Shift+Enter) ends a line like a paragraph does.
  void lineSeparatorEndsALine() {
    QPlainTextEdit memo;
    memo.setPlainText(QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b"));
    QCOMPARE(TMemoStrings(memo).Text(), std::string("a\r\nb"));
  }

  void equalTextChangesNothing() {
    QPlainTextEdit memo;
    QVERIFY(ShowWithLines(memo, 200));
    TMemoStrings lines(memo);
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(20);
    cursor.setPosition(30, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    QScrollBar* scroll = memo.verticalScrollBar();
    // With a smaller range setValue(10) would be cut down to the maximum, and the check for 10
    // below would fail for the wrong reason.
    QVERIFY(scroll->maximum() > 10);
    scroll->setValue(10);  // the selection scrolled out of view
    // Made after the set-up, so that it counts only what the SetText() calls below cause.
    QSignalSpy changed(&memo, &QPlainTextEdit::textChanged);

    lines.SetText(Lines(200));
    // The same text with other line ends is the same text.
    std::string lf = Lines(200);
    // Each pass drops the CR of the first pair left, until only LF line ends remain.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    lines.SetText(lf);

    // Setting the text anew would have emitted textChanged and lost the selection and the scroll
    // position.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(scroll->value(), 10);
    QCOMPARE(memo.textCursor().anchor(), 20);
    QCOMPARE(memo.textCursor().position(), 30);
  }

  void otherTextIsShownFromItsStart() {
    QPlainTextEdit memo;
    QVERIFY(ShowWithLines(memo, 200));
    TMemoStrings lines(memo);
    // Bar and cursor are moved away from the start, so that the zeros checked below can come only
    // from SetText().
    memo.verticalScrollBar()->setValue(50);
    memo.moveCursor(QTextCursor::End);
    QSignalSpy changed(&memo, &QPlainTextEdit::textChanged);

    lines.SetText(Lines(199));

    // The old text is replaced in one change, not cleared and then filled with a signal for each.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(lines.Text(), Lines(199));
    QCOMPARE(memo.verticalScrollBar()->value(), 0);
    QCOMPARE(memo.textCursor().position(), 0);
    QVERIFY(!memo.textCursor().hasSelection());
  }
};

// Makes the QApplication that the memos need before the slots run.
QTEST_MAIN(MemoStringsTest)
#include "memo_strings_test.moc"
