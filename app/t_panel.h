// A panel: a raised frame that holds other controls. To assistive technology
// it is a panel (a pane), not a window frame.
#pragma once

#include <QFrame>

class TPanel : public QFrame {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent = nullptr);
};
