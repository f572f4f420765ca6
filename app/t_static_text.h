// A text strip that reports a click anywhere on it (press and release of the
// left mouse button over the strip). It never takes the keyboard focus. To
// assistive technology it is a link whose press action clicks it.
#pragma once

#include <QLabel>

class TStaticText : public QLabel {
  Q_OBJECT

 public:
  explicit TStaticText(QWidget* parent = nullptr);

  // Reports a click, as the mouse or the press action of the link does.
  void Click() { Q_EMIT clicked(); }

 Q_SIGNALS:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};
