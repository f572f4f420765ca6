#include "t_panel.h"

#include <QAccessibleWidget>

namespace {

// A QFrame would be reported as a frame, the role screen readers take for a
// top-level window.
QAccessibleInterface* MakeAccessiblePanel(const QString& className, QObject* object) {
  if (className == QLatin1String("TPanel") && object != nullptr && object->isWidgetType()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
  }
  return nullptr;
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  static const bool installed = (QAccessible::installFactory(MakeAccessiblePanel), true);
  static_cast<void>(installed);
}
