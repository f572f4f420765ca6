#include "t_static_text.h"

#include <QMouseEvent>

TStaticText::TStaticText(QWidget* parent) : QLabel(parent) {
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
    if (rect().contains(event->position().toPoint())) Q_EMIT clicked();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}
