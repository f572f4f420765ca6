/*
 * Builds an error's text and hands it with the caption to the presenter.
 */
#include "event_guard.h"

#include <QWidget>

namespace vesmarin::app {

QString ErrorReportText(std::string_view message) {
  QString text = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') text += u'.';
  return text;
}

void EventGuard::Report(std::string_view message) const {
  // A handler may throw in mid-drag, and a held grab would keep clicks from the box.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  presenter_(ErrorReport{caption_, ErrorReportText(message)});
}

}  // namespace vesmarin::app
