/*
 * Checks for a display, then filters Qt's messages while the application object is being made.
 * InstallStartUpMessageHandler comes before that object and EndStartUp after it; in between,
 * messages of the qt.qpa categories are held back, and a fatal message ends the process with one
 * line on stderr. Handle and EndStartUp lock the shared state, since Qt messages can come from any
 * thread.
 */
#include "start_up.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vesmarin::app {
namespace {

struct StartUpState {
  std::mutex mutex;
  QtMessageHandler previous = nullptr;
  const char* program = "vesmarin";
  bool starting = true;
  QString reason;  // the last platform warning while starting
  struct Held {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString message;
  };
  QList<Held> held;
};

StartUpState& State() {
  static StartUpState state;
  return state;
}

QString FirstLine(const QString& text) {
  return text.section(u'\n', 0, 0).trimmed();
}

[[noreturn]] void Fail(const char* program, const char* what, const QString& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", program, what, FirstLine(reason).toLocal8Bit().constData());
  std::fflush(stderr);
  // Runs no destructors or exit handlers; Handle still holds the mutex at this point.
  std::_Exit(1);
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  StartUpState& state = State();
  std::unique_lock lock(state.mutex);
  const bool platform = context.category != nullptr && qstrncmp(context.category, "qt.qpa", 6) == 0;
  if (state.starting && type == QtFatalMsg) {
    // A platform warning seen earlier is preferred to the fatal message's own text.
    Fail(state.program, "cannot open the display", state.reason.isEmpty() ? message : state.reason);
  }
  if (message.startsWith(u"The X11 connection broke")) {
    Fail(state.program, "lost the connection to the display", message);
  }
  if (state.starting && platform) {
    if (type != QtDebugMsg && type != QtInfoMsg) state.reason = message;
    // Copied, since the context's pointers need not outlive this call.
    state.held.append({type, QByteArray(context.file), QByteArray(context.function),
                       QByteArray(context.category), context.line, message});
    return;
  }
  const QtMessageHandler previous = state.previous;
  // Unlocked first, so that the previous handler's work does not hold up other threads.
  lock.unlock();
  if (previous != nullptr) previous(type, context, message);
}

}  // namespace

std::optional<std::string> MissingDisplayReason() {
  // The first choice without its arguments: "wayland;xcb" gives "wayland", and "xcb:name" gives
  // "xcb".
  const QString platform =
      qEnvironmentVariable("QT_QPA_PLATFORM").section(u';', 0, 0).section(u':', 0, 0);
  const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
  const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  if (platform.isEmpty() && !display && !wayland) {
    return "cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  }
  if (platform == u"xcb" && !display) return "cannot open the display: DISPLAY is not set";
  return std::nullopt;
}

void InstallStartUpMessageHandler(const char* program) {
  StartUpState& state = State();
  state.program = program;
  state.previous = qInstallMessageHandler(Handle);
}

void EndStartUp() {
  StartUpState& state = State();
  QList<StartUpState::Held> held;
  QtMessageHandler previous = nullptr;
  {
    std::lock_guard lock(state.mutex);
    state.starting = false;
    // Taken out under the lock and replayed after it, in order of arrival; from here on Handle
    // passes new platform messages straight to the previous handler.
    held.swap(state.held);
    previous = state.previous;
  }
  if (previous == nullptr) return;
  for (const StartUpState::Held& message : held) {
    // The context borrows these pointers, which stay valid because `held` outlives the call.
    const QMessageLogContext context(message.file.constData(), message.line,
                                     message.function.constData(), message.category.constData());
    previous(message.type, context, message.message);
  }
}

}  // namespace vesmarin::app
