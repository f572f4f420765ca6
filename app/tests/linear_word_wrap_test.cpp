// LinearWordWrap over a real QPlainTextEdit: a memo wraps anywhere while it
// holds a long run without a break point, at word boundaries otherwise, and
// wraps at its width in both modes.
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "linear_word_wrap.h"

using vesmarin::app::kLongestWordWrappedRun;
using vesmarin::app::LinearWordWrap;
using vesmarin::app::LongestUnbrokenRun;

namespace {

QString Run(qsizetype length) {
  return QString(length, u'7');
}

}  // namespace

class LinearWordWrapTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void longestUnbrokenRun_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("longest");
    QTest::newRow("empty") << QString() << qsizetype{0};
    QTest::newRow("words") << QStringLiteral("one three two") << qsizetype{5};
    QTest::newRow("numbers") << QStringLiteral("12 345 6") << qsizetype{3};
    QTest::newRow("no-break space") << QStringLiteral("12\u00A0345 6") << qsizetype{6};
    QTest::newRow("a name") << QStringLiteral("A") + Run(1000) + QStringLiteral(".gif")
                            << qsizetype{1005};
    QTest::newRow("after a hyphen") << QStringLiteral("abc-defgh") << qsizetype{5};
    QTest::newRow("ideographs") << QStringLiteral("\u6587\u5B57\u5217") << qsizetype{1};
  }
  void longestUnbrokenRun() {
    QFETCH(QString, text);
    QFETCH(qsizetype, longest);
    QCOMPARE(LongestUnbrokenRun(text), longest);
  }

  void wrapModeFollowsTheText() {
    QPlainTextEdit memo;
    memo.resize(185, 577);
    new LinearWordWrap(&memo);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // Up to the limit, word wrap.
    memo.setPlainText(QStringLiteral("A1.gif\n") + Run(kLongestWordWrappedRun) +
                      QStringLiteral("\nA2.gif\n"));
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // One more digit typed into the run.
    QTextCursor cursor(memo.document()->findBlockByNumber(1));
    cursor.insertText(QStringLiteral("7"));
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAnywhere);

    // A space splits it: the memo wraps at word boundaries again.
    cursor.setPosition(memo.document()->findBlockByNumber(1).position() + 100);
    cursor.insertText(QStringLiteral(" "));
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // A million digits are laid out, wrapped at the memo's width.
    memo.appendPlainText(Run(1'000'000));
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAnywhere);
    const QTextBlock last = memo.document()->lastBlock();
    memo.moveCursor(QTextCursor::End);
    QTRY_VERIFY(last.layout()->lineCount() > 1000);
    QVERIFY(last.layout()->lineAt(0).naturalTextWidth() <= memo.viewport()->width());

    memo.clear();
    QCOMPARE(memo.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
};

QTEST_MAIN(LinearWordWrapTest)
#include "linear_word_wrap_test.moc"
