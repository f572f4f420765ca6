// TForm1: the main window. Its controls and their settings come from
// u_vesmarin.ui; this class scales them to the screen, keeps them in place on
// resize and connects them to the sorts of the ordering library.
#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "event_guard.h"

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // What the window takes from its surroundings; tests put their own in.
  struct Services {
    // Runs every event handler; must outlive the window.
    const vesmarin::app::EventGuard* guard = nullptr;
    // Hands an address to the desktop's default browser; QDesktopServices
    // when empty.
    std::function<void(const QUrl&)> openUrl;
    // The screen's pixels per inch, in its own pixels (the window is laid
    // out in them: Qt's own scaling is off, see TApplication).
    int pixelsPerInch = 120;
  };

  explicit TForm1(Services services, QWidget* parent = nullptr);
  ~TForm1() override;

  // Centres the window's frame on the primary screen's work area, now and
  // once more when the window manager has drawn the frame (first show). A
  // window grown by its scaling is first cut to the work area where it is
  // larger.
  void CentreOnPrimaryScreen();

  // The web address the credit line opens.
  static QUrl AuthorUrl();

 private:
  void StaticText1Click(QObject* Sender);
  void Button1Click(QObject* Sender);
  void FormCreate(QObject* Sender);

  void ScaleToScreen();
  void WireEvents();

  // The controls, as created from the layout: ui_->Memo2 and so on.
  std::unique_ptr<Ui::TForm1> ui_;
  Services services_;
  bool grown_ = false;  // the client area grew with the controls
};
