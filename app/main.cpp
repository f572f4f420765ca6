// The program's entry: the application object, the main window Form1, the
// event loop. Exit code 0 after a normal end, 1 after a failure in start-up.
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <memory>

#include "quit_on_signals.h"
#include "start_up.h"
#include "t_application.h"
#include "u_vesmarin.h"

int main(int argc, char** argv) {
  using namespace vesmarin::app;
  constexpr char kProgram[] = "vesmarin";
  InstallStartUpMessageHandler(kProgram);
  if (const auto reason = MissingDisplayReason()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, reason->c_str());
    return 1;
  }
  TApplication application(argc, argv);
  EndStartUp();
  TApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/vesmarin.png")));

  std::unique_ptr<TForm1> Form1;
  try {
    new QuitOnSignals(&application);
    Form1 = std::make_unique<TForm1>(
        TForm1::Services{&application.Guard(), {}, application.PixelsPerInch()});
  } catch (const std::exception& error) {
    // Not the error report: the program cannot go on.
    std::fprintf(stderr, "%s: cannot start: %s\n", kProgram, error.what());
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    QString::fromUtf8(error.what()), QMessageBox::Ok);
    box.exec();
    return 1;
  }
  Form1->CentreOnPrimaryScreen();
  Form1->show();
  return TApplication::exec();
}
