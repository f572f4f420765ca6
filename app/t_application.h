// TApplication: the application object. It names the program, draws in the
// screen's own pixels, holds the event guard and, as the last line behind
// it, catches whatever escapes the delivery of an event.
#pragma once

#include <QApplication>
#include <memory>

#include "event_guard.h"
#include "pixel_density.h"

class TApplication : public QApplication {
  Q_OBJECT

 public:
  // Of the command line only the program's name is passed on: the program
  // takes nothing from it, and Qt's own options (-platform, -reverse,
  // -qwindowtitle...) are not read. Qt's high-DPI scaling is off (see
  // pixel_density.h).
  TApplication(int argc, char** argv);
  ~TApplication() override;

  // Derived from the program file's name; the caption of the error report.
  const QString& Title() const noexcept { return guard_.Caption(); }
  vesmarin::app::EventGuard& Guard() noexcept { return guard_; }

  // The primary screen's pixel density in its own pixels, with the scale
  // factors the environment asked Qt for.
  int PixelsPerInch() const;

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  struct Start;
  explicit TApplication(std::unique_ptr<Start> start);

  std::unique_ptr<Start> start_;  // the arguments Qt keeps referring to
  vesmarin::app::ScaleRequest scaleRequest_;
  vesmarin::app::EventGuard guard_;
};
