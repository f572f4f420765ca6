// The application shell: the application object's command line and
// identity, title, error report text and box, the event guard and its last
// line in TApplication::notify.
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <stdexcept>
#include <string>
#include <vector>

#include "application_title.h"
#include "credit_line.h"
#include "error_box.h"
#include "event_guard.h"
#include "t_application.h"
#include "vesmarin/exceptions.h"

using namespace vesmarin::app;

// Checks the shell's text functions with tables of inputs, and its event guard and error box by
// running them. One TApplication, made in main with a command line of its own, lives through all
// the slots, and several of them reach it through QCoreApplication::instance(). Reports are caught
// by swapping the presenter for a lambda that fills a local vector, so no box opens while errors
// are provoked. The error boxes are built directly by MakeErrorBox, and only the huge ones are
// shown.
Q_DECLARE_METATYPE(std::string)

namespace {

// An object whose event handling throws, as a faulty handler would.
class ThrowingObject : public QObject {
 public:
  bool event(QEvent* event) override {
    // Only the User event throws; other events the object may receive take the normal path.
    if (event->type() == QEvent::User) throw std::runtime_error("escaped an event handler");
    return QObject::event(event);
  }
};

}  // namespace

class ShellTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The expected title is the part after the last slash or backslash, cut at the first period,
  // with every character but the first in lower case. "C:\\Programs\\SortDemo.Beta.EXE" gives
  // "SortDemo.Beta.EXE", then "SortDemo", then "Sortdemo".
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
    // The name has to be separated from its directory before the cut at a period, or
    // "/home/a.b/Tool" would lose its name.
    QTest::newRow("directory with a period") << "/home/a.b/Tool"
                                             << "Tool";
    QTest::newRow("both separators") << "/x\\y/z\\Last.bin"
                                     << "Last";
    // The first period is the first character of the name, so nothing is left.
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

  // In these rows a period is added exactly when the last byte is above '.' (0x2E) in value:
  // letters, digits, ':' and '?' get one, while '!', ')', the quotation mark and the space do not.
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
    // The last byte is 0xA9, which is negative where char is signed; the expected period means it
    // has to count as a high value.
    QTest::newRow("non-ASCII last byte")
        << std::string("caf\xC3\xA9") << QStringLiteral("caf\u00E9.");
  }
  void reportText() {
    QFETCH(std::string, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorReportText(message), text);
  }

  void guardReportsWhatAHandlerThrows() {
    std::vector<ErrorReport> reports;
    // The presenter holds a reference to `reports`, so the vector is declared first and outlives
    // the guard.
    const EventGuard guard(QStringLiteral("Vesmarin"),
                           [&reports](const ErrorReport& report) { reports.push_back(report); });
    bool after = false;
    guard.Invoke(
        [] { throw vesmarin::EConvertError("'99999999999' is not a valid integer value"); });
    // std::length_error derives from std::logic_error, not std::runtime_error, so a guard that
    // caught only the latter would fail here.
    guard.Invoke([] { throw std::length_error("too long"); });
    // A handler that does not throw must still run after earlier failures, and adds no report:
    // three calls, two reports.
    guard.Invoke([&after] { after = true; });
    // A failing QCOMPARE leaves the slot, so the indexing below is reached only with two reports
    // present.
    QCOMPARE(reports.size(), std::size_t{2});
    QCOMPARE(reports[0].caption, QStringLiteral("Vesmarin"));
    QCOMPARE(reports[0].text, QStringLiteral("'99999999999' is not a valid integer value."));
    QCOMPARE(reports[1].text, QStringLiteral("too long."));
    QVERIFY(after);
  }

  void notifyCatchesWhatEscapesAnEvent() {
    auto* application = qobject_cast<TApplication*>(QCoreApplication::instance());
    QVERIFY(application != nullptr);
    std::vector<ErrorReport> reports;
    application->Guard().SetPresenter(
        [&reports](const ErrorReport& report) { reports.push_back(report); });
    ThrowingObject object;
    QEvent event(QEvent::User);
    // sendEvent delivers through the application's virtual notify, where the exception has to
    // stop; the event then counts as not handled, hence false.
    QCOMPARE(QCoreApplication::sendEvent(&object, &event), false);
    // The lambda refers to a local vector while the application outlives this slot, so it must not
    // stay installed.
    application->Guard().SetPresenter(ShowErrorBox);
    QCOMPARE(reports.size(), std::size_t{1});
    QCOMPARE(reports[0].caption, application->Title());
    QCOMPARE(reports[0].text, QStringLiteral("escaped an event handler."));
  }

  void applicationIdentity() {
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.2.0.0"));
    QVERIFY(!QCoreApplication::organizationName().isEmpty());
    QVERIFY(!QCoreApplication::instance()->property("description").toString().isEmpty());
    QCOMPARE(qobject_cast<TApplication*>(QCoreApplication::instance())->Title(),
             QStringLiteral("shell_test"));
  }

  // main() gives the application object a command line of Qt's own
  // options; none of them is read.
  void qtOptionsAreNotRead() {
    const QStringList arguments = QCoreApplication::arguments();
    // main passes four arguments; only the program name may remain.
    QCOMPARE(arguments.size(), 1);
    QVERIFY(arguments.first().endsWith(u"shell_test"));
    // With the command line ignored, the offscreen platform has to be selected some other way,
    // such as the QT_QPA_PLATFORM variable.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  }

  void shortErrorTextIsShownWhole() {
    const auto box = MakeErrorBox(
        {QStringLiteral("Vesmarin"), QStringLiteral("'2147483648' is not a valid integer value.")});
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QCOMPARE(box->windowTitle(), QStringLiteral("Vesmarin"));
    QCOMPARE(box->text(), QStringLiteral("'2147483648' is not a valid integer value."));
    // Details are for text that is too long for the box itself; a short message must not get any.
    QVERIFY(box->detailedText().isEmpty());
  }

  // A digit run of a million digits, and a message of many lines: the box
  // still fits the screen, keeps the whole text in its details (where a
  // million digits wrap anywhere, see linear_word_wrap.h), and OK dismisses
  // it.
  void hugeErrorFitsTheScreen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("detailsWrap");
    QTest::newRow("million digits") << QStringLiteral("'") + QString(1'000'000, u'9') +
                                           QStringLiteral("' is not a valid integer value.")
                                    << int(QTextOption::WrapAnywhere);
    // 5000 short lines make the text tall without any long unbroken run, so the details keep
    // wrapping at word boundaries.
    QString lines;
    for (int i = 0; i < 5000; ++i) lines += QStringLiteral("line %1\n").arg(i);
    QTest::newRow("many lines") << lines << int(QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
  void hugeErrorFitsTheScreen() {
    QFETCH(QString, text);
    QFETCH(int, detailsWrap);
    const auto box = MakeErrorBox({QStringLiteral("Vesmarin"), text});
    QCOMPARE(box->detailedText(), text);
    // The details pane is the box's QTextEdit child; the check above has already shown that there
    // is detailed text for it to hold.
    QCOMPARE(int(box->findChild<QTextEdit*>()->wordWrapMode()), detailsWrap);
    QVERIFY(box->text().size() < 2000);
    // A shortened text must keep the end of the message: for the digits the last 20 characters are
    // "valid integer value.", for the lines they are the last two lines.
    QVERIFY(box->text().endsWith(text.right(20)));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QRect screen = box->screen()->availableGeometry();
    // The frame geometry counts the window's decorations as well, and is read only once the window
    // is exposed.
    QVERIFY2(box->frameGeometry().width() <= screen.width() &&
                 box->frameGeometry().height() <= screen.height(),
             qPrintable(QStringLiteral("box %1x%2").arg(box->width()).arg(box->height())));
    box->button(QMessageBox::Ok)->click();
    QVERIFY(!box->isVisible());
  }

  void creditLine() {
    // A fixed year passed in shows that the line uses its argument and not the clock.
    const QString line = CreditLine(2031, QStringLiteral("https://x.example/"));
    QVERIFY(line.contains(u"2031"));
    QVERIFY(line.contains(u"the Vesmarin authors"));
    QVERIFY(line.endsWith(u"https://x.example/"));
  }
};

int main(int argc, char** argv) {
  // Qt's own options, as a user might give them: read, they would ask for a
  // platform that does not exist and mirror the layout.
  char reverse[] = "-reverse";
  // Writable arrays, because argv elements are char* and a string literal cannot be bound to one.
  char platform[] = "-platform";
  char noPlatform[] = "no-such-platform";
  char* commandLine[] = {argv[0], reverse, platform, noPlatform, nullptr};
  TApplication application(4, commandLine);
  ShellTest test;
  // QTest gets the real arguments, so slot names and test options given on the command line still
  // work.
  return QTest::qExec(&test, argc, argv);
}

#include "shell_test.moc"
