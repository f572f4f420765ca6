// The real TForm1 on the offscreen platform: contents, the three handlers,
// keyboard and what assistive technology sees. Layout and scaling are in
// tform1_layout_test.cpp.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <memory>
#include <string>
#include <vector>

#include "form_harness.h"
#include "layout_text.h"
#include "t_button.h"
#include "t_static_text.h"
#include "u_vesmarin.h"
#include "ui_u_vesmarin.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

// Lets QTest carry std::string in test data: addColumn and QFETCH store values in a QVariant,
// which needs the metatype. It stands at global scope, as the macro requires, and before the first
// use.
Q_DECLARE_METATYPE(std::string)

namespace {

// Sends a real press and release to the middle of Button1 instead of calling the handler, so the
// connection from button to handler is tested too. The events are delivered before the function
// returns, so callers read Memo3 and the reports straight away.
void ClickButton(const Harness& h) {
  QTest::mouseClick(h.Control<QPushButton>("Button1"), Qt::LeftButton);
}

// Ends the whole run if the widget has no interface, so callers use the pointer unchecked. Qt's
// accessibility cache owns the interface; callers must not delete it.
QAccessibleInterface* Accessible(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  if (accessible == nullptr) qFatal("no accessible interface");
  return accessible;
}

// Cuts a text at each CR LF. Text left after the last one is kept but marked: "a\r\nb" gives "a"
// and "b<no line end>", so a lost final line end fails a comparison with the expected name. Empty
// text gives no lines, and a lone "\n" stays inside its line.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  // When the text ends with CR LF, at has already reached its size and no extra line is added.
  if (at != text.size()) lines.push_back(text.substr(at) + "<no line end>");
  return lines;
}

// The names Memo2 holds in the layout, before the creation handler sorts them.
QStringList StoredNames() {
  // A plain widget takes the generated layout, so none of TForm1's own code runs and Memo2 still
  // holds its names in the stored order.
  QWidget widget;
  Ui::TForm1 ui;
  ui.setupUi(&widget);
  QStringList names = ui.Memo2->toPlainText().split(u'\n');
  // Text that ends in a line break splits into one empty string too many: "a\nb\n" gives "a", "b"
  // and "". Just that one is dropped; a blank line before it would stay and change the count.
  if (names.endsWith(QString())) names.removeLast();
  return names;
}

}  // namespace

class TForm1Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The layout holds the 681 names, read alike by Qt's own loading and by
  // the XML reader that tests and benchmarks use. They show what the window
  // is for: stored in neither order, so that the creation handler's sort is
  // seen, and in a default order that the custom sort changes. None of them
  // makes the custom sort fail.
  void builtInNames() {
    const QStringList names = StoredNames();
    QCOMPARE(names.size(), 681);
    // join puts breaks between names only, so the one after the last name is added by hand.
    QCOMPARE(QString::fromStdString(vesmarin::app::BuiltInNamesText()), names.join(u'\n') + u'\n');
    vesmarin::TStringList list;
    list.SetText(vesmarin::app::BuiltInNamesText());
    const std::string stored = list.Text();
    list.Sort();
    const std::string defaultOrder = list.Text();
    // Sorts the list that Sort has just ordered, not the stored one. The texts were copied before
    // each step, so the three orders can be compared afterwards.
    list.CustomSort(vesmarin::CustomCompare);
    const std::string customOrder = list.Text();
    QVERIFY(stored != defaultOrder);
    QVERIFY(stored != customOrder);
    QVERIFY(defaultOrder != customOrder);
  }

  // The explanatory text names the button by its caption, and its example
  // holds for the window's own orders: the first name comes before the
  // second in the default ("standard") sort and after it in the custom one.
  void explanatoryText() {
    const Harness h;
    const QString text = h.Memo(1)->toPlainText();
    const QString caption = h.Control<QPushButton>("Button1")->text();
    QVERIFY2(text.contains(u'"' + caption + u'"'), qPrintable(caption));
    // Finds quoted names such as "abc.xxx" and captures them without the quotes. The button's
    // caption, quoted in the same text, does not match: it has a space and no ".xxx". The count
    // below therefore requires exactly two quoted names in the whole text.
    QRegularExpressionMatchIterator quoted =
        QRegularExpression(QStringLiteral("\"(\\w+\\.xxx)\"")).globalMatch(text);
    std::string example;
    while (quoted.hasNext()) example += quoted.next().captured(1).toStdString() + "\n";
    vesmarin::TStringList list;
    list.SetText(example);
    QCOMPARE(list.Count(), 2);
    // Only the sign of the default comparison is checked, but the custom one must return exactly
    // 1.
    QVERIFY2(vesmarin::DefaultCompare(list, 0, 1) < 0, example.c_str());
    QCOMPARE(vesmarin::CustomCompare(list, 0, 1), 1);
  }

  void initialState() {
    const Harness h;
    h.ShowAndActivate();
    const std::vector<std::string> lines = SplitCrLf(h.Text(2));
    QCOMPARE(lines.size(), std::size_t{681});
    // The default order: the collation, case ignored, "." before digits
    // before letters.
    QCOMPARE(lines.front(), "A1.gif");
    QCOMPARE(lines[1], "A10.gif");
    QCOMPARE(lines[2], "A100.gif");
    QCOMPARE(lines[3], "A100A.gif");
    QCOMPARE(lines.back(), "A9A.gif");
    const auto a40s = std::find(lines.begin(), lines.end(), "A40s.gif");
    QVERIFY(a40s != lines.end());
    // Case does not count here: "0" against "1" decides. By byte values "a41.gif" would come after
    // every name that starts with a capital "A".
    QCOMPARE(*(a40s + 1), "a41.gif");
    // Each name in the default order against the next.
    vesmarin::TStringList shown;
    shown.SetText(h.Text(2));
    for (int i = 0; i + 1 < shown.Count(); ++i) {
      // Equal neighbours are allowed, so names that the collation treats as the same do not fail
      // the test.
      QVERIFY2(vesmarin::DefaultCompare(shown, i, i + 1) <= 0, shown.Get(i).c_str());
    }
    QStringList sorted;
    for (const std::string& line : lines) sorted << QString::fromStdString(line);
    QStringList stored = StoredNames();
    // Both lists go through the same QString sort, which removes the order from the comparison.
    // What is left to differ is a name lost, added, repeated or altered by the creation handler.
    sorted.sort();
    stored.sort();
    QCOMPARE(sorted, stored);

    QCOMPARE(h.Text(3), std::string());
    QCOMPARE(h.Memo(2)->verticalScrollBar()->value(), 0);
    QCOMPARE(h.Memo(2)->textCursor().position(), 0);
    // The form starts in Memo1; tabOrder and enterBreaksTheLineInAMemo rely on this.
    QCOMPARE(QApplication::focusWidget(), h.Memo(1));
    QVERIFY(h.reports.empty());
    QCOMPARE(h.form->windowTitle(), QStringLiteral("Vesmarin"));
  }

  void customSortOfTheBuiltInNames() {
    const Harness h;
    const std::string before = h.Text(2);
    ClickButton(h);
    const std::vector<std::string> lines = SplitCrLf(h.Text(3));
    QCOMPARE(lines.size(), std::size_t{681});
    QCOMPARE(lines.front(), "A1.gif");
    // The number counts by value: names with 1 come before "A2.gif", and 501 ends the list, where
    // the default order has "A10.gif" second and "A9A.gif" last.
    QCOMPARE(lines[1], "A1A.gif");
    QCOMPARE(lines[4], "A2.gif");
    QCOMPARE(lines.back(), "A501.gif");
    QCOMPARE(h.Text(2), before);
    QVERIFY(h.reports.empty());
  }

  void customSortAfterEdits_data() {
    QTest::addColumn<std::string>("memo2");
    QTest::addColumn<std::string>("memo3");
    QTest::newRow("numbers by value")
        << std::string("A10.gif\nA2.gif\nA100A.gif\nA11.gif\n")
        << std::string("A2.gif\r\nA10.gif\r\nA11.gif\r\nA100A.gif\r\n");
    QTest::newRow("case ties") << std::string("A1.gif\na1.gif")
                               << std::string("a1.gif\r\nA1.gif\r\n");
    // The four names tie, as case and leading zeros do not count, yet the expected order is not
    // the input order, so a stable sort would fail this row. Swapping first with last and second
    // with third, then the two names within each half, gives the expected order.
    QTest::newRow("four ties") << std::string("A1.gif\nA01.gif\na001.gif\nA1.GIF\n")
                               << std::string("a001.gif\r\nA1.GIF\r\nA1.gif\r\nA01.gif\r\n");
    QTest::newRow("empty") << std::string() << std::string();
    // 99999999999 is beyond a 32-bit int, but a single name has nothing to be compared with, so no
    // number is converted and nothing is reported.
    QTest::newRow("single name, number too large")
        << std::string("A99999999999.gif") << std::string("A99999999999.gif\r\n");
    QTest::newRow("line ends of all kinds")
        << std::string("b\na\rc") << std::string("a\r\nb\r\nc\r\n");
    // Five lines go in and five come out: blank lines sort first and duplicates are kept.
    QTest::newRow("blank lines and duplicates")
        << std::string("A2.gif\n\nA1.gif\nA2.gif\n\n")
        << std::string("\r\n\r\nA1.gif\r\nA2.gif\r\nA2.gif\r\n");
    // Trailing tabs, spaces and no-break spaces must survive the way through the memos. The
    // literals are broken after the hex escapes because a following "3" or "b" would otherwise be
    // read as part of the escape.
    QTest::newRow("byte for byte") << std::string(
                                          "x10\t\n\xC3\xA9"
                                          "3\nx1  \nx2\xC2\xA0"
                                          "b\n")
                                   << std::string(
                                          "x1  \r\nx2\xC2\xA0"
                                          "b\r\nx10\t\r\n\xC3\xA9"
                                          "3\r\n");
    // The greatest 32-bit int still sorts; conversionError uses the next number, 2147483648.
    QTest::newRow("largest number")
        << std::string("A2147483647.gif\nA2.gif") << std::string("A2.gif\r\nA2147483647.gif\r\n");
  }
  void customSortAfterEdits() {
    QFETCH(std::string, memo2);
    QFETCH(std::string, memo3);
    const Harness h;
    // Old text in Memo3 gives the "empty" row its meaning: the click has to clear the memo, not
    // just leave it empty.
    h.SetText(3, "an earlier result\n");
    h.SetText(2, memo2);
    // Read back from the memo, since Text gives CR LF where the rows hold "\n" or "\r".
    const std::string input = h.Text(2);
    ClickButton(h);
    QCOMPARE(h.Text(3), memo3);
    QCOMPARE(h.Text(2), input);
    QVERIFY(h.reports.empty());
  }

  void conversionError() {
    const Harness h;
    // A good sort first, so that there is a result for the failed one to leave in place.
    ClickButton(h);
    const std::string result = h.Text(3);
    h.SetText(2, "A1.gif\nA2147483648.gif\nA2.gif\n");
    const std::string input = h.Text(2);
    ClickButton(h);
    QCOMPARE(h.reports.size(), std::size_t{1});
    QCOMPARE(h.reports[0].caption, QStringLiteral("Vesmarin"));
    QCOMPARE(h.reports[0].text, QStringLiteral("'2147483648' is not a valid integer value."));
    QCOMPARE(h.Text(3), result);
    QCOMPARE(h.Text(2), input);
    // A wait cursor must not be left behind when the sort ends in an error.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // No error state is kept: the next click sorts.
    h.SetText(2, "A10.gif\nA9.gif\n");
    ClickButton(h);
    QCOMPARE(h.reports.size(), std::size_t{1});
    QCOMPARE(h.Text(3), "A9.gif\r\nA10.gif\r\n");
  }

  // A pasted name of a million digits: Memo2 wraps it anywhere (word wrap
  // would take time quadratic in its length), and the report names the
  // whole run.
  void pastedMillionDigitName() {
    const Harness h;
    h.Show();
    const QString digits(1'000'000, u'7');
    QApplication::clipboard()->setText(QStringLiteral("A") + digits + QStringLiteral(".gif\n"));
    QPlainTextEdit* memo2 = h.Memo(2);
    memo2->setFocus();
    memo2->paste();
    QCOMPARE(memo2->wordWrapMode(), QTextOption::WrapAnywhere);
    QCOMPARE(h.Memo(1)->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    ClickButton(h);
    QCOMPARE(h.reports.size(), std::size_t{1});
    QCOMPARE(h.reports[0].text, QStringLiteral("'%1' is not a valid integer value.").arg(digits));
    // The paste is one undo step, so a single undo removes the long name and the wrap mode goes
    // back with it.
    memo2->undo();
    QCOMPARE(memo2->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  }

  void secondClickLeavesMemo3Untouched() {
    const Harness h;
    h.ShowAndActivate();
    ClickButton(h);
    QPlainTextEdit* memo3 = h.Memo(3);
    QTextCursor cursor = memo3->textCursor();
    cursor.setPosition(100);
    cursor.setPosition(120, QTextCursor::KeepAnchor);
    memo3->setTextCursor(cursor);
    // Scrolled after the cursor is set, so that scrolling to the cursor cannot replace the 40.
    memo3->verticalScrollBar()->setValue(40);
    // Created after the first click, so it counts only changes made by the second.
    QSignalSpy changed(memo3, &QPlainTextEdit::textChanged);
    ClickButton(h);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(memo3->verticalScrollBar()->value(), 40);
    QCOMPARE(memo3->textCursor().anchor(), 100);
    QCOMPARE(memo3->textCursor().position(), 120);
  }

  void clickAfterTypingIntoMemo3() {
    const Harness h;
    h.ShowAndActivate();
    ClickButton(h);
    const std::string result = h.Text(3);
    QPlainTextEdit* memo3 = h.Memo(3);
    memo3->setFocus();
    // Typing at the end makes Memo3 differ from the sort's result, so this click must write it
    // again and return to the top. In secondClickLeavesMemo3Untouched the text is equal and
    // nothing moves.
    memo3->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo3, QStringLiteral("typed"));
    memo3->verticalScrollBar()->setValue(memo3->verticalScrollBar()->maximum());
    ClickButton(h);
    QCOMPARE(h.Text(3), result);
    QCOMPARE(memo3->verticalScrollBar()->value(), 0);
    QCOMPARE(memo3->textCursor().position(), 0);
  }

  void tabOrder() {
    const Harness h;
    h.ShowAndActivate();
    // Memo1 stands at both ends, so the forward loop also checks the wrap from Memo3 to Memo1, and
    // the backward loop starts where the forward one stopped.
    const std::vector<QWidget*> order = {h.Memo(1), h.Control("Button1"), h.Memo(2), h.Memo(3),
                                         h.Memo(1)};
    for (std::size_t i = 1; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    for (std::size_t i = order.size() - 1; i > 0; --i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      QCOMPARE(QApplication::focusWidget(), order[i - 1]);
    }
    QCOMPARE(h.Control("StaticText1")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(h.Control("Panel1")->focusPolicy(), Qt::NoFocus);
  }

  void keysClickTheButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
  }
  void keysClickTheButton() {
    QFETCH(int, key);
    const Harness h;
    h.ShowAndActivate();
    h.SetText(2, "b\na\n");
    QWidget* button = h.Control("Button1");
    button->setFocus();
    QTest::keyClick(button, Qt::Key(key));
    QCOMPARE(h.Text(3), "a\r\nb\r\n");
  }

  void enterBreaksTheLineInAMemo() {
    const Harness h;
    h.ShowAndActivate();
    const std::string before = h.Text(1);
    QTest::keyClick(h.Memo(1), Qt::Key_Return);
    // The cursor stands at the start of Memo1, so the break goes in front of the text. Memo3
    // staying empty shows that Return did not also press Button1.
    QCOMPARE(h.Text(1), "\r\n" + before);
    QCOMPARE(h.Text(3), std::string());
  }

  void creditStrip() {
    const Harness h;
    h.ShowAndActivate();
    auto* strip = h.Control<QLabel>("StaticText1");
    const QString address = TForm1::AuthorUrl().toString();
    QVERIFY(!address.isEmpty());
    // Accepts any four-digit year, so a new year in the text does not break the test.
    QVERIFY2(QRegularExpression(QStringLiteral("\\b\\d{4} the Vesmarin authors\\b"))
                 .match(strip->text())
                 .hasMatch(),
             qPrintable(strip->text()));
    QVERIFY(strip->text().endsWith(address));
    QVERIFY(strip->font().bold());
    QVERIFY(strip->font().underline());
    QCOMPARE(strip->font().pixelSize(), 17);
    QCOMPARE(strip->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(strip->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(strip->alignment() & Qt::AlignHCenter);
    const std::string memo2 = h.Text(2);
    // Far left, away from the centred text, and the far right.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(3, 12));
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() - 3, 2));
    // One entry for each of the two clicks: the whole strip reacts, not just its text.
    QCOMPARE(h.urls, std::vector<QUrl>(2, TForm1::AuthorUrl()));
    QCOMPARE(h.Text(2), memo2);
    QCOMPARE(h.Text(3), std::string());
    QCOMPARE(QApplication::focusWidget(), h.Memo(1));
  }

  // Each memo has a name: the lists the label above them, Memo1 its own.
  void memoNames_data() {
    QTest::addColumn<int>("memo");
    QTest::addColumn<QString>("name");
    QTest::newRow("Memo1") << 1 << QStringLiteral("About the custom sort");
    QTest::newRow("Memo2") << 2 << QStringLiteral("Lexicographic sort order");
    QTest::newRow("Memo3") << 3 << QStringLiteral("Custom sort order");
  }
  void memoNames() {
    QFETCH(int, memo);
    QFETCH(QString, name);
    const Harness h;
    QAccessibleInterface* accessible = Accessible(h.Memo(memo));
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), name);
  }

  // Screen readers take the window for a window named by its title, and the
  // panel inside it for a panel, not for a second window.
  void windowAndPanelRoles() {
    const Harness h;
    h.Show();
    QAccessibleInterface* window = Accessible(h.form.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Vesmarin"));
    QAccessibleInterface* panel = Accessible(h.Control("Panel1"));
    QCOMPARE(panel->role(), QAccessible::Pane);
    QCOMPARE(panel->parent()->object(), h.form.get());
  }

  // The credit line is a link; its press action opens the page, and it
  // never takes the focus.
  void creditLineIsALink() {
    const Harness h;
    h.ShowAndActivate();
    QAccessibleInterface* link = Accessible(h.Control("StaticText1"));
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), h.Control<QLabel>("StaticText1")->text());
    QVERIFY(link->state().linked);
    QVERIFY(!link->state().focusable);
    QAccessibleActionInterface* actions = link->actionInterface();
    QVERIFY(actions != nullptr);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // Asked for before the press, so the empty list shows that this action opens nothing; the last
    // check shows that the focus stayed in Memo1.
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    QVERIFY(h.urls.empty());
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(h.urls, std::vector<QUrl>{TForm1::AuthorUrl()});
    QCOMPARE(QApplication::focusWidget(), h.Memo(1));
  }
};

// Makes a plain QApplication, not the TApplication of the layout test, and sets no platform or
// scale factors: those come from the environment the test is run in.
QTEST_MAIN(TForm1Test)
#include "tform1_test.moc"
