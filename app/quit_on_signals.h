// Ends the application as closing its window does when SIGTERM, SIGINT or
// SIGHUP arrives: the signal handler writes to a pipe, and the event loop
// reads it and closes the windows. A signal also sets a deadline: when the
// program has not ended within kSignalGraceSeconds, because the GUI thread is
// busy (a long sort, a long layout) and the loop does not answer, the process
// ends at once with exit code 0.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace vesmarin::app {

inline constexpr unsigned kSignalGraceSeconds = 1;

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
