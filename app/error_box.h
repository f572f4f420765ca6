// The error report's box: the stop icon, one OK button, application-modal.
#pragma once

#include <QString>
#include <memory>

#include "event_guard.h"

class QMessageBox;

namespace vesmarin::app {

// What the box shows of `text`: at most 120 characters of a line (the middle
// of a longer one becomes "…") and at most 12 lines (likewise). Short texts
// come back unchanged.
QString VisibleErrorText(const QString& text);

// The box for `report`, not shown yet. When the visible text is shortened, the
// full text is the box's detailed text.
std::unique_ptr<QMessageBox> MakeErrorBox(const ErrorReport& report);

// Shows the box and returns when the user has dismissed it.
void ShowErrorBox(const ErrorReport& report);

}  // namespace vesmarin::app
