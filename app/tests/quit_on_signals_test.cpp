// SIGTERM, SIGINT and SIGHUP end the program with exit code 0: through the
// event loop, which closes the windows, when the loop answers; at the
// deadline when the GUI thread is busy. The test runs itself as the
// program: "quit_on_signals_test --probe idle|busy" shows a window, says
// "ready" (or "busy", and then blocks its GUI thread) and says "closed" when
// its window gets the close event.
#include <signal.h>

#include <QApplication>
#include <QCloseEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "quit_on_signals.h"

namespace {

class ProbeWindow : public QWidget {
 protected:
  void closeEvent(QCloseEvent* event) override {
    std::puts("closed");
    std::fflush(stdout);
    QWidget::closeEvent(event);
  }
};

int Probe(int argc, char** argv, bool busy) {
  QApplication application(argc, argv);
  new vesmarin::app::QuitOnSignals(&application);
  ProbeWindow window;
  window.show();
  QTimer::singleShot(0, &application, [busy] {
    std::puts(busy ? "busy" : "ready");
    std::fflush(stdout);
    // Far longer than the deadline: only the deadline ends this.
    if (busy) std::this_thread::sleep_for(std::chrono::minutes(2));
  });
  return QApplication::exec();
}

}  // namespace

class QuitOnSignalsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void signalEndsTheProgram_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("busy");
    QTest::newRow("SIGTERM") << SIGTERM << false;
    QTest::newRow("SIGINT") << SIGINT << false;
    QTest::newRow("SIGHUP") << SIGHUP << false;
    QTest::newRow("SIGTERM, busy") << SIGTERM << true;
    QTest::newRow("SIGHUP, busy") << SIGHUP << true;
  }
  void signalEndsTheProgram() {
    QFETCH(int, signal);
    QFETCH(bool, busy);
    QProcess probe;
    probe.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--probe"), busy ? QStringLiteral("busy") : QStringLiteral("idle")});
    QVERIFY(probe.waitForStarted());
    QVERIFY(probe.waitForReadyRead(30'000));
    QCOMPARE(probe.readLine().trimmed(), busy ? QByteArray("busy") : QByteArray("ready"));
    QCOMPARE(::kill(static_cast<pid_t>(probe.processId()), signal), 0);
    // Ends well within a minute (the deadline is kSignalGraceSeconds) although
    // a busy probe would sleep for two.
    QVERIFY(probe.waitForFinished(60'000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    // The clean close ran when the loop answered, not when it was busy.
    QCOMPARE(probe.readAllStandardOutput().contains("closed"), !busy);
  }
};

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--probe") == 0) {
    int probeArgc = 1;
    return Probe(probeArgc, argv, std::strcmp(argv[2], "busy") == 0);
  }
  QApplication application(argc, argv);
  QuitOnSignalsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "quit_on_signals_test.moc"
