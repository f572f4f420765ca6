#include "t_application.h"

#include <QByteArray>
#include <QScreen>
#include <optional>

#include "application_title.h"
#include "error_box.h"

// What the application object is made from. Qt keeps references to the
// argument count and vector for the object's whole life.
struct TApplication::Start {
  explicit Start(const char* programName)
      : program(programName != nullptr ? programName : "vesmarin") {
    scaling.emplace();
  }

  QByteArray program;
  int argc = 1;
  char* argv[2] = {program.data(), nullptr};
  std::optional<vesmarin::app::QtScalingOff> scaling;
};

TApplication::TApplication(int argc, char** argv)
    : TApplication(std::make_unique<Start>(argc > 0 ? argv[0] : nullptr)) {}

TApplication::TApplication(std::unique_ptr<Start> start)
    : QApplication(start->argc, start->argv),
      start_(std::move(start)),
      guard_(vesmarin::app::ApplicationTitle(applicationFilePath()), vesmarin::app::ShowErrorBox) {
  // Qt has read its scaling settings; the programs it starts get them back.
  scaleRequest_ = start_->scaling->Request();
  start_->scaling.reset();
  setApplicationName(QStringLiteral("vesmarin"));
  setApplicationVersion(QStringLiteral(VESMARIN_VERSION));
  setOrganizationName(QStringLiteral(VESMARIN_ORGANISATION));
  setProperty("description", QStringLiteral(VESMARIN_DESCRIPTION));
  // The desktop file is named by the application id, so that a Wayland
  // compositor finds it for the window.
  setDesktopFileName(QStringLiteral(VESMARIN_APP_ID));
}

TApplication::~TApplication() = default;

int TApplication::PixelsPerInch() const {
  const QScreen* screen = primaryScreen();
  return screen != nullptr ? vesmarin::app::PixelsPerInch(*screen, scaleRequest_) : 96;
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
