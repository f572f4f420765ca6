// The real TForm1 on the offscreen platform, its controls found by their
// object names: contents, the three handlers, keyboard, layout and scaling.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <memory>
#include <string>
#include <vector>

#include "event_guard.h"
#include "memo_strings.h"
#include "t_button.h"
#include "t_static_text.h"
#include "u_vesmarin.h"
#include "ui_u_vesmarin.h"

using vesmarin::app::ErrorBox;
using vesmarin::app::EventGuard;
using vesmarin::app::TMemoStrings;

Q_DECLARE_METATYPE(std::string)

namespace {

// A window with recorded error boxes and recorded browser requests.
struct Harness {
  explicit Harness(int pixelsPerInch = 120)
      : guard(QStringLiteral("Vesmarin"), [this](const ErrorBox& box) { boxes.push_back(box); }) {
    form = std::make_unique<TForm1>(
        TForm1::Services{&guard, [this](const QUrl& url) { urls.push_back(url); }, pixelsPerInch});
  }

  template <class T = QWidget>
  T* Control(const char* name) const {
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("no control %s", name);
    return control;
  }
  QPlainTextEdit* Memo(int number) const {
    return Control<QPlainTextEdit>(QStringLiteral("Memo%1").arg(number).toLatin1().constData());
  }
  std::string Text(int memo) const { return TMemoStrings(*Memo(memo)).Text(); }
  void SetText(int memo, const std::string& text) const {
    Memo(memo)->setPlainText(QString::fromStdString(text));
  }
  void ClickButton() const { QTest::mouseClick(Control<QPushButton>("Button1"), Qt::LeftButton); }
  void ShowAndActivate() const {
    form->show();
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get())) qFatal("window not active");
  }

  std::vector<ErrorBox> boxes;
  std::vector<QUrl> urls;
  EventGuard guard;
  std::unique_ptr<TForm1> form;
};

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  if (at != text.size()) lines.push_back(text.substr(at) + "<no line end>");
  return lines;
}

// The names Memo2 holds in the layout, before the creation handler sorts them.
QStringList StoredNames() {
  QWidget widget;
  Ui::TForm1 ui;
  ui.setupUi(&widget);
  QStringList names = ui.Memo2->toPlainText().split(u'\n');
  if (names.endsWith(QString())) names.removeLast();
  return names;
}

int Right(const QWidget* w) {
  return w->x() + w->width();
}
int Bottom(const QWidget* w) {
  return w->y() + w->height();
}

}  // namespace

class TForm1Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void storedNames() {
    const QStringList names = StoredNames();
    QCOMPARE(names.size(), 681);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 675);
    QCOMPARE(names.first(), QStringLiteral("A1.gif"));
    QCOMPARE(names.last(), QStringLiteral("A501.gif"));
    for (const char* twice :
         {"A5A.gif", "A5B.gif", "A13A.gif", "A36.gif", "A207.gif", "A292.gif"}) {
      QCOMPARE(names.count(QString::fromLatin1(twice)), 2);
    }
    // The stored order's strays: the first A207.gif after A105.gif, the
    // second A292.gif after A391.gif.
    QCOMPARE(names.at(names.indexOf(QStringLiteral("A105.gif")) + 1), QStringLiteral("A207.gif"));
    QCOMPARE(names.at(names.indexOf(QStringLiteral("A391.gif")) + 1), QStringLiteral("A292.gif"));
  }

  void explanatoryText() {
    const Harness h;
    std::vector<std::string> lines = SplitCrLf(h.Text(1));
    QCOMPARE(lines.size(), std::size_t{28});
    std::size_t longest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool empty = i + 1 == 10 || i + 1 == 17 || i + 1 == 25 || i + 1 == 28;
      QCOMPARE(lines[i].empty(), empty);
      longest = std::max(longest, lines[i].size());
    }
    QCOMPARE(longest, std::size_t{56});
  }

  // The lines are broken by hand: the memo never has to wrap them.
  void explanatoryLinesFitTheMemo_data() {
    QTest::addColumn<int>("ppi");
    QTest::newRow("96") << 96;
    QTest::newRow("120") << 120;
    QTest::newRow("144") << 144;
  }
  void explanatoryLinesFitTheMemo() {
    QFETCH(int, ppi);
    const Harness h(ppi);
    h.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
    QPlainTextEdit* memo1 = h.Memo(1);
    for (QTextBlock block = memo1->document()->begin(); block.isValid(); block = block.next()) {
      QVERIFY2(block.layout()->lineCount() <= 1, qPrintable(block.text()));
    }
    // The whole text shows, down to its last line (at 144 the layout itself
    // reaches below the window, which cuts it off).
    if (ppi <= 120) {
      QTextCursor last(memo1->document()->findBlockByNumber(26));
      QCOMPARE(last.block().text(), QStringLiteral("and to put it into the right-hand list."));
      const int glyphsEnd = memo1->cursorRect(last).top() + memo1->fontMetrics().height();
      QVERIFY2(glyphsEnd <= memo1->viewport()->height(),
               qPrintable(QStringLiteral("line 27 ends at %1, the memo shows %2 pixels")
                              .arg(glyphsEnd)
                              .arg(memo1->viewport()->height())));
    }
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
    QCOMPARE(*(a40s + 1), "a41.gif");
    QStringList sorted;
    for (const std::string& line : lines) sorted << QString::fromStdString(line);
    QStringList stored = StoredNames();
    sorted.sort();
    stored.sort();
    QCOMPARE(sorted, stored);

    QCOMPARE(h.Text(3), std::string());
    QCOMPARE(h.Memo(2)->verticalScrollBar()->value(), 0);
    QCOMPARE(h.Memo(2)->textCursor().position(), 0);
    QCOMPARE(QApplication::focusWidget(), h.Memo(1));
    QVERIFY(h.boxes.empty());
    QCOMPARE(h.form->windowTitle(), QStringLiteral("Vesmarin"));
    QCOMPARE(h.form->size(), QSize(968, 685));
  }

  void customSortOfTheBuiltInNames() {
    const Harness h;
    const std::string before = h.Text(2);
    h.ClickButton();
    const std::vector<std::string> lines = SplitCrLf(h.Text(3));
    QCOMPARE(lines.size(), std::size_t{681});
    QCOMPARE(lines.front(), "A1.gif");
    QCOMPARE(lines[1], "A1A.gif");
    QCOMPARE(lines[4], "A2.gif");
    QCOMPARE(lines.back(), "A501.gif");
    QCOMPARE(h.Text(2), before);
    QVERIFY(h.boxes.empty());
  }

  void customSortAfterEdits_data() {
    QTest::addColumn<std::string>("memo2");
    QTest::addColumn<std::string>("memo3");
    QTest::newRow("numbers by value")
        << std::string("A10.gif\nA2.gif\nA100A.gif\nA11.gif\n")
        << std::string("A2.gif\r\nA10.gif\r\nA11.gif\r\nA100A.gif\r\n");
    QTest::newRow("case ties") << std::string("A1.gif\na1.gif")
                               << std::string("a1.gif\r\nA1.gif\r\n");
    QTest::newRow("four ties") << std::string("A1.gif\nA01.gif\na001.gif\nA1.GIF\n")
                               << std::string("a001.gif\r\nA1.GIF\r\nA1.gif\r\nA01.gif\r\n");
    QTest::newRow("empty") << std::string() << std::string();
    QTest::newRow("single name, number too large")
        << std::string("A99999999999.gif") << std::string("A99999999999.gif\r\n");
    QTest::newRow("line ends of all kinds")
        << std::string("b\na\rc") << std::string("a\r\nb\r\nc\r\n");
    QTest::newRow("blank lines and duplicates")
        << std::string("A2.gif\n\nA1.gif\nA2.gif\n\n")
        << std::string("\r\n\r\nA1.gif\r\nA2.gif\r\nA2.gif\r\n");
    QTest::newRow("byte for byte") << std::string(
                                          "x10\t\n\xC3\xA9"
                                          "3\nx1  \nx2\xC2\xA0"
                                          "b\n")
                                   << std::string(
                                          "x1  \r\nx2\xC2\xA0"
                                          "b\r\nx10\t\r\n\xC3\xA9"
                                          "3\r\n");
    QTest::newRow("largest number")
        << std::string("A2147483647.gif\nA2.gif") << std::string("A2.gif\r\nA2147483647.gif\r\n");
  }
  void customSortAfterEdits() {
    QFETCH(std::string, memo2);
    QFETCH(std::string, memo3);
    const Harness h;
    h.SetText(3, "an earlier result\n");
    h.SetText(2, memo2);
    const std::string input = h.Text(2);
    h.ClickButton();
    QCOMPARE(h.Text(3), memo3);
    QCOMPARE(h.Text(2), input);
    QVERIFY(h.boxes.empty());
  }

  void conversionError() {
    const Harness h;
    h.ClickButton();
    const std::string result = h.Text(3);
    h.SetText(2, "A1.gif\nA2147483648.gif\nA2.gif\n");
    const std::string input = h.Text(2);
    h.ClickButton();
    QCOMPARE(h.boxes.size(), std::size_t{1});
    QCOMPARE(h.boxes[0].caption, QStringLiteral("Vesmarin"));
    QCOMPARE(h.boxes[0].text, QStringLiteral("'2147483648' is not a valid integer value."));
    QCOMPARE(h.Text(3), result);
    QCOMPARE(h.Text(2), input);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // No error state is kept: the next click sorts.
    h.SetText(2, "A10.gif\nA9.gif\n");
    h.ClickButton();
    QCOMPARE(h.boxes.size(), std::size_t{1});
    QCOMPARE(h.Text(3), "A9.gif\r\nA10.gif\r\n");
  }

  void hugeDigitRunReportsTheWholeRun() {
    const Harness h;
    const std::string digits(1'000'000, '7');
    h.SetText(2, "A1.gif\nA" + digits + ".gif\n");
    h.ClickButton();
    QCOMPARE(h.boxes.size(), std::size_t{1});
    QCOMPARE(
        h.boxes[0].text,
        QStringLiteral("'%1' is not a valid integer value.").arg(QString::fromStdString(digits)));
  }

  void secondClickLeavesMemo3Untouched() {
    const Harness h;
    h.ShowAndActivate();
    h.ClickButton();
    QPlainTextEdit* memo3 = h.Memo(3);
    QTextCursor cursor = memo3->textCursor();
    cursor.setPosition(100);
    cursor.setPosition(120, QTextCursor::KeepAnchor);
    memo3->setTextCursor(cursor);
    memo3->verticalScrollBar()->setValue(40);
    QSignalSpy changed(memo3, &QPlainTextEdit::textChanged);
    h.ClickButton();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(memo3->verticalScrollBar()->value(), 40);
    QCOMPARE(memo3->textCursor().anchor(), 100);
    QCOMPARE(memo3->textCursor().position(), 120);
  }

  void clickAfterTypingIntoMemo3() {
    const Harness h;
    h.ShowAndActivate();
    h.ClickButton();
    const std::string result = h.Text(3);
    QPlainTextEdit* memo3 = h.Memo(3);
    memo3->setFocus();
    memo3->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo3, QStringLiteral("typed"));
    memo3->verticalScrollBar()->setValue(memo3->verticalScrollBar()->maximum());
    h.ClickButton();
    QCOMPARE(h.Text(3), result);
    QCOMPARE(memo3->verticalScrollBar()->value(), 0);
    QCOMPARE(memo3->textCursor().position(), 0);
  }

  void tabOrder() {
    const Harness h;
    h.ShowAndActivate();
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
    QCOMPARE(h.Text(1), "\r\n" + before);
    QCOMPARE(h.Text(3), std::string());
  }

  // The caption "Custom Sort!" does not fit 75 pixels: it shows on two lines.
  void buttonCaptionWrapsOntoTwoLines() {
    const Harness h;
    h.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
    auto* button = h.Control<QPushButton>("Button1");
    QCOMPARE(button->text(), QStringLiteral("Custom Sort!"));
    QCOMPARE(button->size(), QSize(75, 73));
    QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) > button->width());
    const QImage image = button->grab().toImage();
    const QColor text = button->palette().color(QPalette::ButtonText);
    // Rows holding caption pixels, away from the bevel, form two bands.
    int bands = 0;
    bool inBand = false;
    int widest = 0;
    for (int y = 5; y < image.height() - 5; ++y) {
      int first = -1, last = -1;
      for (int x = 5; x < image.width() - 5; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.lightness() - text.lightness()) < 60) {
          if (first < 0) first = x;
          last = x;
        }
      }
      if (first >= 0) widest = std::max(widest, last - first + 1);
      if (first >= 0 && !inBand) ++bands;
      inBand = first >= 0;
    }
    QCOMPARE(bands, 2);
    QVERIFY(widest <= 75 - 10);
  }

  void creditStrip() {
    const Harness h;
    h.ShowAndActivate();
    auto* strip = h.Control<QLabel>("StaticText1");
    QCOMPARE(strip->geometry(), QRect(0, 662, 968, 23));
    QVERIFY(strip->text().contains(u"the Vesmarin authors"));
    QVERIFY(strip->text().contains(QStringLiteral(VESMARIN_AUTHOR_URL)));
    QVERIFY(strip->text().contains(QString::number(VESMARIN_COPYRIGHT_YEAR)));
    QVERIFY(strip->font().bold());
    QVERIFY(strip->font().underline());
    QCOMPARE(strip->font().pixelSize(), 17);
    QCOMPARE(strip->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(strip->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(strip->alignment() & Qt::AlignHCenter);
    const std::string memo2 = h.Text(2);
    // Far left, away from the centred text, and the far right.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(3, 12));
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(965, 2));
    QCOMPARE(h.urls.size(), std::size_t{2});
    QCOMPARE(h.urls[0], QUrl(QStringLiteral(VESMARIN_AUTHOR_URL)));
    QCOMPARE(h.Text(2), memo2);
    QCOMPARE(h.Text(3), std::string());
    QCOMPARE(QApplication::focusWidget(), h.Memo(1));
  }

  void controlsAsLaidOut() {
    const Harness h;
    QCOMPARE(h.Control("Panel1")->geometry(), QRect(0, 0, 968, 662));
    QCOMPARE(h.Control("Memo1")->geometry(), QRect(10, 32, 431, 601));
    QCOMPARE(h.Control("Button1")->geometry(), QRect(656, 176, 75, 73));
    QCOMPARE(h.Control("Memo2")->geometry(), QRect(472, 56, 185, 577));
    QCOMPARE(h.Control("Memo3")->geometry(), QRect(744, 56, 185, 577));
    QCOMPARE(h.Control("Label2")->pos(), QPoint(472, 32));
    QCOMPARE(h.Control("Label3")->pos(), QPoint(744, 32));
    QCOMPARE(h.Memo(1)->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xDD));
    QCOMPARE(h.Memo(1)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(h.Memo(2)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(h.Memo(3)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    for (int memo : {1, 2, 3}) {
      QVERIFY(h.Memo(memo)->tabChangesFocus());
      QVERIFY(!h.Memo(memo)->isReadOnly());
      QCOMPARE(h.Memo(memo)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      QCOMPARE(h.Memo(memo)->frameShadow(), QFrame::Sunken);
    }
    auto* panel = h.Control<QFrame>("Panel1");
    QCOMPARE(panel->frameShadow(), QFrame::Raised);
    QCOMPARE(panel->lineWidth(), 1);
    for (const char* name : {"Label2", "Label3"}) {
      auto* label = h.Control<QLabel>(name);
      QCOMPARE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
  }

  void resizeRules() {
    const Harness h;
    h.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.form.get()));
    QWidget* panel = h.Control("Panel1");
    QWidget* memo1 = h.Memo(1);
    QWidget* memo2 = h.Memo(2);
    QCOMPARE(panel->width() - Right(memo1), 527);
    QCOMPARE(panel->height() - Bottom(memo1), 29);
    const QRect button = h.Control("Button1")->geometry();

    h.form->resize(968 + 31, 685 + 50);
    QCOMPARE(Right(memo1), memo2->x());  // touches, does not reach under
    QCOMPARE(panel->height() - Bottom(memo1), 29);
    QCOMPARE(h.Control("StaticText1")->geometry(), QRect(0, 685 + 50 - 23, 968 + 31, 23));
    QCOMPARE(panel->geometry(), QRect(0, 0, 968 + 31, 662 + 50));

    h.form->resize(968 + 32, 685);
    QVERIFY(Right(memo1) > memo2->x());
    // Created later, Memo2 lies in front of Memo1.
    const QObjectList children = panel->children();
    QVERIFY(children.indexOf(memo2) > children.indexOf(memo1));
    QWidget* top = panel->childAt(memo2->x() + 5, memo2->y() + 100);
    QVERIFY(top == memo2 || memo2->isAncestorOf(top));

    h.form->resize(968 - 430, 685);
    QCOMPARE(memo1->width(), 1);
    h.form->resize(968 - 431, 685);
    QCOMPARE(memo1->width(), 0);
    QVERIFY(memo1->visibleRegion().isEmpty());
    h.form->resize(968, 685 - 601);
    QCOMPARE(memo1->height(), 0);
    h.form->resize(968, 685);
    QCOMPARE(memo1->geometry(), QRect(10, 32, 431, 601));
    QCOMPARE(h.Control("Button1")->geometry(), button);
  }

  // Fonts and controls follow the text height of the screen's window font;
  // the client area keeps its size.
  void scaling_data() {
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("formFont");
    QTest::addColumn<int>("panelFont");
    QTest::addColumn<int>("stripFont");
    QTest::addColumn<QRect>("memo1");
    QTest::addColumn<QRect>("button1");
    QTest::addColumn<int>("stripHeight");
    // Liberation Sans at 11, 14 and 17 pixels: "0" is 13, 16 and 20 pixels
    // high (ascent and descent rounded up), so the controls scale by 13/16,
    // 1 and 20/16.
    QTest::newRow("96") << 96 << 11 << 15 << 14 << QRect(8, 26, 350, 488) << QRect(533, 143, 61, 59)
                        << 19;
    QTest::newRow("120") << 120 << 14 << 18 << 17 << QRect(10, 32, 431, 601)
                         << QRect(656, 176, 75, 73) << 23;
    QTest::newRow("144") << 144 << 17 << 23 << 21 << QRect(13, 40, 539, 751)
                         << QRect(820, 220, 94, 91) << 29;
  }
  void scaling() {
    QFETCH(int, ppi);
    QFETCH(int, formFont);
    QFETCH(int, panelFont);
    QFETCH(int, stripFont);
    QFETCH(QRect, memo1);
    QFETCH(QRect, button1);
    QFETCH(int, stripHeight);
    const Harness h(ppi);
    QCOMPARE(h.form->font().pixelSize(), formFont);
    QCOMPARE(h.Control("Panel1")->font().pixelSize(), panelFont);
    QCOMPARE(h.Memo(1)->font().pixelSize(), panelFont);
    QCOMPARE(h.Control("Label2")->font().pixelSize(), panelFont);
    // Button1, Memo2 and Memo3 follow Panel1's font.
    QCOMPARE(h.Control("Button1")->font().pixelSize(), panelFont);
    QCOMPARE(h.Memo(2)->font().pixelSize(), panelFont);
    QCOMPARE(h.Control("StaticText1")->font().pixelSize(), stripFont);
    QCOMPARE(h.Memo(1)->geometry(), memo1);
    QCOMPARE(h.Control("Button1")->geometry(), button1);
    QCOMPARE(h.form->size(), QSize(968, 685));
    QCOMPARE(h.Control("StaticText1")->geometry(), QRect(0, 685 - stripHeight, 968, stripHeight));
    QCOMPARE(h.Control("Panel1")->geometry(), QRect(0, 0, 968, 685 - stripHeight));
  }
};

QTEST_MAIN(TForm1Test)
#include "tform1_test.moc"
