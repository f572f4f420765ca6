// The real TForm1 with recorded error reports and browser requests, its
// controls found by their object names.
#pragma once

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "event_guard.h"
#include "memo_strings.h"
#include "u_vesmarin.h"

struct Harness {
  // Both callbacks capture this, so the harness must stay at its address while the form lives.
  explicit Harness(int pixelsPerInch = 120)
      : guard(QStringLiteral("Vesmarin"),
              [this](const vesmarin::app::ErrorReport& report) { reports.push_back(report); }) {
    form = std::make_unique<TForm1>(
        TForm1::Services{&guard, [this](const QUrl& url) { urls.push_back(url); }, pixelsPerInch});
  }

  // Never returns null: a missing name or a wrong type ends the test program.
  template <class T = QWidget>
  T* Control(const char* name) const {
    T* control = form->findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("no control %s", name);
    return control;
  }
  QPlainTextEdit* Memo(int number) const {
    return Control<QPlainTextEdit>(QStringLiteral("Memo%1").arg(number).toLatin1().constData());
  }
  // Line ends come back as CR LF whatever SetText() was given: "a\nb" reads as "a\r\nb".
  std::string Text(int memo) const { return vesmarin::app::TMemoStrings(*Memo(memo)).Text(); }
  void SetText(int memo, const std::string& text) const {
    Memo(memo)->setPlainText(QString::fromStdString(text));
  }
  void Show() const {
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) qFatal("window not exposed");
  }
  // For tests that need the keyboard focus, which an exposed window need not have.
  void ShowAndActivate() const {
    form->show();
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get())) qFatal("window not active");
  }

  // Members are destroyed in reverse order: the form goes first, while the guard it points to and
  // the vectors its callbacks fill still exist.
  std::vector<vesmarin::app::ErrorReport> reports;
  std::vector<QUrl> urls;
  vesmarin::app::EventGuard guard;
  std::unique_ptr<TForm1> form;
};
