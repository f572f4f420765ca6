// The application shell: title, error report text and box, the event guard
// and its last line in TApplication::notify, layout arithmetic.
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "application_title.h"
#include "credit_line.h"
#include "error_box.h"
#include "event_guard.h"
#include "form_layout.h"
#include "t_application.h"
#include "vesmarin/exceptions.h"

using namespace vesmarin::app;

Q_DECLARE_METATYPE(std::string)

namespace {

// An object whose event handling throws, as a faulty handler would.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("escaped an event handler");
    return QObject::event(event);
  }
};

}  // namespace

class ShellTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void title_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("installed") << "/usr/bin/vesmarin"
                               << "vesmarin";
    QTest::newRow("Windows") << "C:\\Program Files\\Vesmarin.exe"
                             << "Vesmarin";
    QTest::newRow("two extensions") << "C:\\Programs\\SortDemo.Beta.EXE"
                                    << "Sortdemo";
    QTest::newRow("upper case") << "SORTDEMO.EXE"
                                << "Sortdemo";
    QTest::newRow("first character kept") << "/opt/vESMARIN"
                                          << "vesmarin";
    QTest::newRow("directory with a period") << "/home/a.b/Tool"
                                             << "Tool";
    QTest::newRow("both separators") << "/x\\y/z\\Last.bin"
                                     << "Last";
    QTest::newRow("hidden file") << "/tmp/.Vesmarin"
                                 << "";
    QTest::newRow("non-ASCII") << QStringLiteral("/bin/\u00C9T\u00C9")
                               << QStringLiteral("\u00C9t\u00E9");
  }
  void title() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
  }

  void reportText_data() {
    QTest::addColumn<std::string>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("conversion error") << std::string("'2147483648' is not a valid integer value")
                                      << "'2147483648' is not a valid integer value.";
    QTest::newRow("ends in a period") << std::string("Done.") << "Done.";
    QTest::newRow("question mark") << std::string("Why?") << "Why?.";
    QTest::newRow("colon") << std::string("Reason:") << "Reason:.";
    QTest::newRow("digit") << std::string("code 7") << "code 7.";
    QTest::newRow("exclamation mark") << std::string("Stop!") << "Stop!";
    QTest::newRow("parenthesis") << std::string("(x)") << "(x)";
    QTest::newRow("quotation mark") << std::string("'x'") << "'x'";
    QTest::newRow("space") << std::string("x ") << "x ";
    QTest::newRow("empty") << std::string() << "";
    QTest::newRow("non-ASCII last byte")
        << std::string("caf\xC3\xA9") << QStringLiteral("caf\u00E9.");
  }
  void reportText() {
    QFETCH(std::string, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorReportText(message), text);
  }

  void guardReportsWhatAHandlerThrows() {
    std::vector<ErrorBox> boxes;
    const EventGuard guard(QStringLiteral("Vesmarin"),
                           [&boxes](const ErrorBox& box) { boxes.push_back(box); });
    bool after = false;
    guard.Invoke(
        [] { throw vesmarin::EConvertError("'99999999999' is not a valid integer value"); });
    guard.Invoke([] { throw std::length_error("too long"); });
    guard.Invoke([&after] { after = true; });
    QCOMPARE(boxes.size(), std::size_t{2});
    QCOMPARE(boxes[0].caption, QStringLiteral("Vesmarin"));
    QCOMPARE(boxes[0].text, QStringLiteral("'99999999999' is not a valid integer value."));
    QCOMPARE(boxes[1].text, QStringLiteral("too long."));
    QVERIFY(after);
  }

  void notifyCatchesWhatEscapesAnEvent() {
    auto* application = qobject_cast<TApplication*>(QCoreApplication::instance());
    QVERIFY(application != nullptr);
    std::vector<ErrorBox> boxes;
    application->Guard().SetPresenter([&boxes](const ErrorBox& box) { boxes.push_back(box); });
    ThrowingObject object;
    QEvent event(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&object, &event), false);
    application->Guard().SetPresenter(ShowErrorBox);
    QCOMPARE(boxes.size(), std::size_t{1});
    QCOMPARE(boxes[0].caption, application->Title());
    QCOMPARE(boxes[0].text, QStringLiteral("escaped an event handler."));
  }

  void applicationIdentity() {
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
    QVERIFY(!QCoreApplication::organizationName().isEmpty());
    QCOMPARE(qobject_cast<TApplication*>(QCoreApplication::instance())->Title(),
             QStringLiteral("shell_test"));
  }

  void shortErrorTextIsShownWhole() {
    const auto box = MakeErrorBox(
        {QStringLiteral("Vesmarin"), QStringLiteral("'2147483648' is not a valid integer value.")});
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(box->windowTitle(), QStringLiteral("Vesmarin"));
    QCOMPARE(box->text(), QStringLiteral("'2147483648' is not a valid integer value."));
    QVERIFY(box->detailedText().isEmpty());
  }

  // A digit run of a million digits, and a message of many lines: the box
  // still fits the screen, keeps the whole text, and OK dismisses it.
  void hugeErrorFitsTheScreen_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("million digits") << QStringLiteral("'") + QString(1'000'000, u'9') +
                                           QStringLiteral("' is not a valid integer value.");
    QString lines;
    for (int i = 0; i < 5000; ++i) lines += QStringLiteral("line %1\n").arg(i);
    QTest::newRow("many lines") << lines;
  }
  void hugeErrorFitsTheScreen() {
    QFETCH(QString, text);
    const auto box = MakeErrorBox({QStringLiteral("Vesmarin"), text});
    QCOMPARE(box->detailedText(), text);
    QVERIFY(box->text().size() < 2000);
    QVERIFY(box->text().endsWith(text.right(20)));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QRect screen = box->screen()->availableGeometry();
    QVERIFY2(box->frameGeometry().width() <= screen.width() &&
                 box->frameGeometry().height() <= screen.height(),
             qPrintable(QStringLiteral("box %1x%2").arg(box->width()).arg(box->height())));
    box->button(QMessageBox::Ok)->click();
    QVERIFY(!box->isVisible());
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
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("full HD") << QRect(0, 0, 1920, 1080) << QSize(986, 730) << QPoint(467, 175);
    QTest::newRow("odd spare") << QRect(0, 0, 1281, 1025) << QSize(986, 730) << QPoint(147, 147);
    QTest::newRow("too small") << QRect(0, 0, 800, 600) << QSize(986, 730) << QPoint(0, 0);
    QTest::newRow("second origin")
        << QRect(1920, 0, 1280, 1024) << QSize(968, 685) << QPoint(1920 + 156, 169);
  }
  void centredPosition() {
    QFETCH(QRect, screen);
    QFETCH(QSize, outer);
    QFETCH(QPoint, position);
    QCOMPARE(CentredPosition(screen, outer), position);
  }

  void creditLine() {
    const QString line = CreditLine(2031, QStringLiteral("https://x.example/"));
    QVERIFY(line.contains(u"2031"));
    QVERIFY(line.contains(u"the Vesmarin authors"));
    QVERIFY(line.endsWith(u"https://x.example/"));
  }
};

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  ShellTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "shell_test.moc"
