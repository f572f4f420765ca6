// TApplication: the application object. It names the program, holds the
// event guard and, as the last line behind it, catches whatever escapes the
// delivery of an event.
#pragma once

#include <QApplication>

#include "event_guard.h"

class TApplication : public QApplication {
  Q_OBJECT

 public:
  // Version, organisation and description of the program.
  static constexpr char kVersion[] = VESMARIN_VERSION;
  static constexpr char kCompanyName[] = "The Vesmarin authors";
  static constexpr char kFileDescription[] =
      "Vesmarin: file names in collation order beside a natural order";

  TApplication(int& argc, char** argv);

  // Derived from the program file's name; the caption of the error report.
  const QString& Title() const noexcept { return guard_.Caption(); }
  vesmarin::app::EventGuard& Guard() noexcept { return guard_; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  vesmarin::app::EventGuard guard_;
};
