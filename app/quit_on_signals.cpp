#include "quit_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <string>

#include "vesmarin/exceptions.h"

namespace vesmarin::app {
namespace {

// The pipe the handler writes to: a signal handler can reach nothing else.
int signalPipe[2] = {-1, -1};
volatile sig_atomic_t deadlineSet = 0;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  // The deadline; a later signal does not move it.
  if (deadlineSet == 0) {
    deadlineSet = 1;
    alarm(kSignalGraceSeconds);
  }
  errno = saved;
}

// The deadline has passed with the program still running.
extern "C" void OnDeadline(int) {
  _exit(0);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent) {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw Exception(std::string("Cannot create the signal pipe: ") + std::strerror(errno));
  }
  notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::Quit);
  Handle(SIGALRM, OnDeadline);
  for (const int signal : kSignals) Handle(signal, OnSignal);
}

QuitOnSignals::~QuitOnSignals() {
  // A deadline that is set stays: the program is ending on a signal.
  for (const int signal : kSignals) Handle(signal, SIG_DFL);
  delete notifier_;
  close(signalPipe[0]);
  close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

void QuitOnSignals::Quit() {
  char buffer[64];
  while (read(signalPipe[0], buffer, sizeof buffer) > 0) {
  }
  // As when the user closes the window; a modal box open at the time is
  // closed too, and its nested loop ends.
  QApplication::closeAllWindows();
  QApplication::quit();
}

}  // namespace vesmarin::app
