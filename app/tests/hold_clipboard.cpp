// Puts the contents of a file on the clipboard and keeps it there, for
// others to paste, until ended. Prints "ready" once it holds it.
// Usage: vesmarin_hold_clipboard FILE
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QFile file(argc == 2 ? QString::fromLocal8Bit(argv[1]) : QString());
  if (argc != 2 || !file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
  QTimer::singleShot(0, &application, [] {
    std::puts("ready");
    std::fflush(stdout);
  });
  return QGuiApplication::exec();
}
