// Ends the application as closing its window does when SIGTERM, SIGINT or
// SIGHUP arrives: the signal handler writes to a pipe, and the event loop
// reads it and closes the windows.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vesmarin::app {

class QuitOnSignals : public QObject {
 public:
  // Installs the handlers; one object per process.
  explicit QuitOnSignals(QObject* parent = nullptr);
  ~QuitOnSignals() override;
  QuitOnSignals(const QuitOnSignals&) = delete;
  QuitOnSignals& operator=(const QuitOnSignals&) = delete;

 private:
  void Quit();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vesmarin::app
