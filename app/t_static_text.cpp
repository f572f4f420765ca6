/*
 * Turns a left press and release on a label into clicked(), and offers the same click to assistive
 * technology. Both ways meet in Click(): the mouse handlers reach it by way of pressed_, the
 * accessible link by its press action. The constructor registers the factory from which Qt gets
 * that link.
 */
#include "t_static_text.h"

#include <QAccessibleWidget>
#include <QMouseEvent>

namespace {

// The strip as assistive technology sees it: a link named by its text, with
// one action, press. It is not focusable, so it offers no focus action.
class AccessibleStaticText : public QAccessibleWidget {
 public:
  explicit AccessibleStaticText(TStaticText* strip) : QAccessibleWidget(strip, QAccessible::Link) {}

  QString text(QAccessible::Text kind) const override {
    // An accessible name set on the widget wins over the strip's text.
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return Strip()->text();
    return QAccessibleWidget::text(kind);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    state.focusable = false;
    return state;
  }

  QStringList actionNames() const override { return {pressAction()}; }

  void doAction(const QString& action) override {
    if (action == pressAction()) Strip()->Click();
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  TStaticText* Strip() const { return static_cast<TStaticText*>(widget()); }
};

QAccessibleInterface* MakeAccessibleStaticText(const QString& className, QObject* object) {
  if (className == QLatin1String("TStaticText") && object != nullptr && object->isWidgetType()) {
    return new AccessibleStaticText(static_cast<TStaticText*>(object));
  }
  // Null lets Qt go on to its other factories.
  return nullptr;
}

}  // namespace

TStaticText::TStaticText(QWidget* parent) : QLabel(parent) {
  // A static's initialiser runs once, so many strips still install one factory.
  static const bool installed = (QAccessible::installFactory(MakeAccessibleStaticText), true);
  static_cast<void>(installed);
  setFocusPolicy(Qt::NoFocus);
}

void TStaticText::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    event->accept();
    return;
  }
  QLabel::mousePressEvent(event);
}

void TStaticText::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressed_) {
    pressed_ = false;
    event->accept();
    // Qt sends the release to the widget that took the press, even with the pointer elsewhere; a
    // release outside ends the press without a click.
    if (rect().contains(event->position().toPoint())) Click();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}
