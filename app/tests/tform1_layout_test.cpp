// TForm1's layout on the offscreen platform: the stored places, scaling to
// the screen's pixel density, resizing; and the layout arithmetic. The
// application object is made as the program makes it, with Qt asked to
// scale (see main): the window must still draw in screen pixels.
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>
#include <cmath>
#include <optional>

#include "form_harness.h"
#include "form_layout.h"
#include "pixel_density.h"
#include "t_application.h"

using vesmarin::app::CentredPosition;
using vesmarin::app::MulDiv;

namespace {

int Right(const QWidget* w) {
  return w->x() + w->width();
}
int Bottom(const QWidget* w) {
  return w->y() + w->height();
}

// The last line of a memo's text with something on it.
QTextBlock LastNonEmptyBlock(const QPlainTextEdit& memo) {
  QTextBlock block = memo.document()->lastBlock();
  while (block.isValid() && block.text().isEmpty()) block = block.previous();
  return block;
}

TApplication& Application() {
  return *qobject_cast<TApplication*>(QCoreApplication::instance());
}

}  // namespace

class TForm1LayoutTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt's own scaling is off, the factor it was asked for is in the density,
  // and the environment is as it was for the programs the window starts.
  void screenDensity() {
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
    QCOMPARE(Application().PixelsPerInch(), 144);
    QCOMPARE(qgetenv("QT_SCREEN_SCALE_FACTORS"), QByteArray("1.5"));
    QVERIFY(!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"));
  }

  void pixelsPerInch_data() {
    QTest::addColumn<double>("logicalDpi");
    QTest::addColumn<QString>("screenFactors");
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("globalFactor");
    QTest::addColumn<int>("pixelsPerInch");
    // The logical density: 96, or what Xft.dpi or QT_FONT_DPI set.
    QTest::newRow("96") << 96.0 << ""
                        << "HDMI-1" << 0 << 1.0 << 96;
    QTest::newRow("Xft.dpi 144") << 144.0 << ""
                                 << "HDMI-1" << 0 << 1.0 << 144;
    QTest::newRow("screen factor") << 96.0 << "1.5"
                                   << "HDMI-1" << 0 << 1.0 << 144;
    QTest::newRow("screen factor over the logical density") << 120.0 << "1.5"
                                                            << "HDMI-1" << 0 << 1.0 << 144;
    QTest::newRow("by name") << 96.0 << "DP-1=2;HDMI-1=1.25"
                             << "HDMI-1" << 0 << 1.0 << 120;
    QTest::newRow("by position") << 96.0 << "1;1.5"
                                 << "DP-1" << 1 << 1.0 << 144;
    QTest::newRow("a named entry takes a position") << 96.0 << "DP-1=2;1.25"
                                                    << "HDMI-1" << 1 << 1.0 << 120;
    QTest::newRow("no number, no position") << 96.0 << "x;0;1.25"
                                            << "HDMI-1" << 0 << 1.0 << 120;
    QTest::newRow("no entry for this screen") << 120.0 << "1.5"
                                              << "DP-1" << 1 << 1.0 << 120;
    QTest::newRow("global factor") << 96.0 << ""
                                   << "HDMI-1" << 0 << 1.25 << 120;
    QTest::newRow("both factors") << 96.0 << "1.25"
                                  << "HDMI-1" << 0 << 1.2 << 144;
  }
  void pixelsPerInch() {
    QFETCH(double, logicalDpi);
    QFETCH(QString, screenFactors);
    QFETCH(QString, screenName);
    QFETCH(int, position);
    QFETCH(double, globalFactor);
    QFETCH(int, pixelsPerInch);
    const std::optional<double> factor =
        vesmarin::app::ScreenScaleFactor(screenFactors, screenName, position);
    QCOMPARE(vesmarin::app::PixelsPerInch(logicalDpi, factor, globalFactor), pixelsPerInch);
  }

  // Fonts and controls follow the text height of the window's font at the
  // screen's density; where they grow, the client area grows by the same
  // factor, where they shrink it keeps the layout's size.
  void scaling_data() {
    QTest::addColumn<int>("ppi");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("formFont");
    QTest::addColumn<int>("panelFont");
    QTest::addColumn<int>("stripFont");
    QTest::addColumn<QRect>("memo1");
    QTest::addColumn<QRect>("button1");
    QTest::addColumn<QRect>("memo2");
    QTest::addColumn<QRect>("memo3");
    QTest::addColumn<int>("stripHeight");
    // Liberation Sans at 11, 14 and 17 pixels: "0" is 13, 16 and 20 pixels
    // high (ascent and descent rounded up), so the controls scale by 13/16,
    // 1 and 20/16.
    QTest::newRow("96") << 96 << QSize(968, 685) << 11 << 15 << 14 << QRect(8, 26, 350, 488)
                        << QRect(533, 143, 61, 59) << QRect(384, 46, 150, 469)
                        << QRect(605, 46, 150, 469) << 19;
    QTest::newRow("120") << 120 << QSize(968, 685) << 14 << 18 << 17 << QRect(10, 32, 431, 601)
                         << QRect(656, 176, 75, 73) << QRect(472, 56, 185, 577)
                         << QRect(744, 56, 185, 577) << 23;
    // 968 x 685 by 20/16: 1210 x 856.25.
    QTest::newRow("144") << 144 << QSize(1210, 856) << 17 << 23 << 21 << QRect(13, 40, 539, 751)
                         << QRect(820, 220, 94, 91) << QRect(590, 70, 231, 721)
                         << QRect(930, 70, 231, 721) << 29;
    // The application's own density: 96 times the screen factor 1.5, in
    // place of QT_FONT_DPI's 120.
    QTest::newRow("screen factor 1.5")
        << 0 << QSize(1210, 856) << 17 << 23 << 21 << QRect(13, 40, 539, 751)
        << QRect(820, 220, 94, 91) << QRect(590, 70, 231, 721) << QRect(930, 70, 231, 721) << 29;
  }
  void scaling() {
    QFETCH(int, ppi);
    QFETCH(QSize, client);
    QFETCH(int, formFont);
    QFETCH(int, panelFont);
    QFETCH(int, stripFont);
    QFETCH(QRect, memo1);
    QFETCH(QRect, button1);
    QFETCH(QRect, memo2);
    QFETCH(QRect, memo3);
    QFETCH(int, stripHeight);
    const Harness h(ppi != 0 ? ppi : Application().PixelsPerInch());
    h.Show();
    QCOMPARE(h.form->devicePixelRatio(), 1.0);
    QCOMPARE(h.form->windowHandle()->size(), client);
    QCOMPARE(h.form->font().pixelSize(), formFont);
    for (const char* name : {"Panel1", "Memo1", "Label2", "Label3"}) {
      QCOMPARE(h.Control(name)->font().pixelSize(), panelFont);
    }
    // Button1, Memo2 and Memo3 follow Panel1's font.
    for (const char* name : {"Button1", "Memo2", "Memo3"}) {
      QCOMPARE(h.Control(name)->font().pixelSize(), panelFont);
    }
    QCOMPARE(h.Control("StaticText1")->font().pixelSize(), stripFont);
    QCOMPARE(h.Memo(1)->geometry(), memo1);
    QCOMPARE(h.Control("Button1")->geometry(), button1);
    QCOMPARE(h.Memo(2)->geometry(), memo2);
    QCOMPARE(h.Memo(3)->geometry(), memo3);
    // The labels stand above the lists, level with the top of Memo1.
    QCOMPARE(h.Control("Label2")->pos(), QPoint(memo2.x(), memo1.y()));
    QCOMPARE(h.Control("Label3")->pos(), QPoint(memo3.x(), memo1.y()));
    const int panelHeight = client.height() - stripHeight;
    QCOMPARE(h.Control("StaticText1")->geometry(),
             QRect(0, panelHeight, client.width(), stripHeight));
    QCOMPARE(h.Control("Panel1")->geometry(), QRect(0, 0, client.width(), panelHeight));
    // Every control is whole inside the panel.
    for (const char* name : {"Label2", "Label3", "Memo1", "Button1", "Memo2", "Memo3"}) {
      QVERIFY2(h.Control("Panel1")->rect().contains(h.Control(name)->geometry()), name);
    }
    // Memo1's anchors took the scaled layout as their reference: its margins
    // are the layout's 527 and 29 pixels at the controls' scale, within the
    // rounding of one pixel, so that it does not reach under Memo2.
    if (client != QSize(968, 685)) {
      const double scale = double(client.width()) / 968;
      h.form->resize(client.width() + 40, client.height() + 30);
      h.form->resize(client);
      QVERIFY(std::abs(client.width() - Right(h.Memo(1)) - 527 * scale) <= 1);
      QVERIFY(std::abs(panelHeight - Bottom(h.Memo(1)) - 29 * scale) <= 1);
      QCOMPARE(h.Memo(1)->geometry(), memo1);
    }

    // The explanatory lines are broken by hand: the memo never wraps them,
    // and the whole text shows down to its last line.
    QPlainTextEdit* text = h.Memo(1);
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
      QVERIFY2(block.layout()->lineCount() <= 1, qPrintable(block.text()));
    }
    const QTextBlock last = LastNonEmptyBlock(*text);
    const int glyphsEnd = text->cursorRect(QTextCursor(last)).top() + text->fontMetrics().height();
    QVERIFY2(glyphsEnd <= text->viewport()->height(),
             qPrintable(QStringLiteral("the last line ends at %1, the memo shows %2 pixels")
                            .arg(glyphsEnd)
                            .arg(text->viewport()->height())));
  }

  // On a screen smaller than the grown window (800 x 600, see main), its
  // frame is cut to the work area and the controls keep their anchors; the
  // window keeps the layout's size where it did not grow.
  void firstShowOnASmallScreen_data() {
    QTest::addColumn<int>("ppi");
    QTest::addColumn<bool>("cut");
    QTest::newRow("96") << 96 << false;
    QTest::newRow("120") << 120 << false;
    QTest::newRow("144") << 144 << true;
  }
  void firstShowOnASmallScreen() {
    QFETCH(int, ppi);
    QFETCH(bool, cut);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(area.width() < 968 && area.height() < 685);
    const Harness h(ppi);
    const QSize grown = h.form->size();
    const QRect memo1 = h.Memo(1)->geometry();
    const QRect memo3 = h.Memo(3)->geometry();
    h.form->CentreOnPrimaryScreen();
    h.Show();
    if (!cut) {
      QCOMPARE(h.form->size(), QSize(968, 685));
      QCOMPARE(h.form->pos(), area.topLeft());
      return;
    }
    QCOMPARE(h.form->frameGeometry(), area);
    const QSize lost = grown - h.form->size();
    QCOMPARE(h.Memo(1)->geometry(), memo1.adjusted(0, 0, -lost.width(), -lost.height()));
    QCOMPARE(h.Memo(3)->geometry(), memo3);
    QCOMPARE(Bottom(h.Control("StaticText1")), h.form->height());
  }

  void clientSizeWithin_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("decorations");
    QTest::addColumn<QSize>("within");
    QTest::newRow("fits") << QRect(0, 0, 1920, 1080) << QSize(1210, 856) << QSize(2, 24)
                          << QSize(1210, 856);
    QTest::newRow("fits exactly") << QRect(0, 0, 1212, 880) << QSize(1210, 856) << QSize(2, 24)
                                  << QSize(1210, 856);
    QTest::newRow("too wide") << QRect(0, 0, 1024, 1080) << QSize(1210, 856) << QSize(2, 24)
                              << QSize(1022, 856);
    QTest::newRow("too high, no frame")
        << QRect(0, 30, 1280, 800) << QSize(1210, 856) << QSize(0, 0) << QSize(1210, 800);
    QTest::newRow("both") << QRect(0, 0, 800, 600) << QSize(1210, 856) << QSize(8, 30)
                          << QSize(792, 570);
    QTest::newRow("no room") << QRect(0, 0, 4, 10) << QSize(1210, 856) << QSize(8, 30)
                             << QSize(0, 0);
  }
  void clientSizeWithin() {
    QFETCH(QRect, area);
    QFETCH(QSize, client);
    QFETCH(QSize, decorations);
    QFETCH(QSize, within);
    QCOMPARE(vesmarin::app::ClientSizeWithin(area, client, decorations), within);
  }

  void controlsAsLaidOut() {
    const Harness h;
    QCOMPARE(h.form->size(), QSize(968, 685));
    QCOMPARE(h.Control("Panel1")->geometry(), QRect(0, 0, 968, 662));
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

  // The caption "Custom Sort!" does not fit 75 pixels: it shows on two lines.
  void buttonCaptionWrapsOntoTwoLines() {
    const Harness h;
    h.Show();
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

  void resizeRules() {
    const Harness h;
    h.Show();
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

  void mulDiv_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("result");
    QTest::newRow("exact") << 32 << 12 << 16 << 24;
    QTest::newRow("half rounds up") << 18 << 12 << 16 << 14;   // 13.5
    QTest::newRow("below half") << 431 << 12 << 16 << 323;     // 323.25
    QTest::newRow("above half") << 601 << 12 << 16 << 451;     // 450.75
    QTest::newRow("negative half") << -18 << 12 << 16 << -14;  // -13.5
    QTest::newRow("ppi") << 14 << 96 << 120 << 11;             // 11.2
    QTest::newRow("product above int") << 200000000 << 19 << 16 << 237500000;
  }
  void mulDiv() {
    QFETCH(int, value);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(int, result);
    QCOMPARE(MulDiv(value, numerator, denominator), result);
  }

  void centredPosition_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("full HD") << QRect(0, 0, 1920, 1080) << QSize(986, 730) << QPoint(467, 175);
    QTest::newRow("odd spare") << QRect(0, 0, 1281, 1025) << QSize(986, 730) << QPoint(147, 147);
    QTest::newRow("too small") << QRect(0, 0, 800, 600) << QSize(986, 730) << QPoint(0, 0);
    QTest::newRow("panel on top") << QRect(0, 32, 1280, 992) << QSize(970, 710) << QPoint(155, 173);
    QTest::newRow("second origin")
        << QRect(1920, 0, 1280, 1024) << QSize(968, 685) << QPoint(1920 + 156, 169);
  }
  void centredPosition() {
    QFETCH(QRect, area);
    QFETCH(QSize, outer);
    QFETCH(QPoint, position);
    QCOMPARE(CentredPosition(area, outer), position);
  }
};

int main(int argc, char** argv) {
  // A screen of 800 x 600 pixels, smaller than the window.
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VESMARIN_SMALL_SCREEN_CONFIG);
  // As a user's settings would: with Qt's scaling on, the window would be
  // drawn larger by 1.25 (the font density) or, as the screen factor takes
  // precedence, by 1.5.
  qputenv("QT_FONT_DPI", "120");
  qputenv("QT_SCREEN_SCALE_FACTORS", "1.5");
  TApplication application(argc, argv);
  TForm1LayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tform1_layout_test.moc"
