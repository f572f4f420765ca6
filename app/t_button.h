// A push button whose caption wraps onto several lines where it does not fit
// the width, and which is clicked by Return and Enter as well as by Space
// while it has the focus.
#pragma once

#include <QPushButton>

class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
