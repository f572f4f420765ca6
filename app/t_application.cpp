#include "t_application.h"

#include "application_title.h"
#include "error_box.h"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      guard_(vesmarin::app::ApplicationTitle(applicationFilePath()), vesmarin::app::ShowErrorBox) {
  setApplicationName(QStringLiteral("vesmarin"));
  setApplicationVersion(QString::fromLatin1(kVersion));
  setOrganizationName(QString::fromLatin1(kCompanyName));
  setProperty("applicationDescription", QString::fromLatin1(kFileDescription));
  setDesktopFileName(QStringLiteral("vesmarin"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Every handler of the window runs through the guard; this catches what
  // escapes anything else, so that no exception leaves the event loop.
  try {
    return QApplication::notify(receiver, event);
  } catch (const vesmarin::Exception& error) {
    guard_.Report(error.Message());
  } catch (const std::exception& error) {
    guard_.Report(error.what());
  }
  return false;
}
