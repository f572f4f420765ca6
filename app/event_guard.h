// The event guard: every event handler of the window runs through it, and
// whatever it throws ends there, in the error report, so that no exception
// unwinds through Qt's own frames.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

#include "vesmarin/exceptions.h"

namespace vesmarin::app {

// The contents of one error report: the caption and the text its box shows.
struct ErrorReport {
  QString caption;
  QString text;
};

using ErrorPresenter = std::function<void(const ErrorReport&)>;

// The box text for an error message: the message, with "." appended when it
// is not empty and its last byte, unsigned, is above ".".
QString ErrorReportText(std::string_view message);

class EventGuard {
 public:
  // `caption` is the application title; `presenter` shows the box and
  // returns when the user has dismissed it.
  EventGuard(QString caption, ErrorPresenter presenter)
      : caption_(std::move(caption)), presenter_(std::move(presenter)) {}

  // Runs `handler`; an error it throws goes to Report.
  template <class Handler>
  void Invoke(Handler&& handler) const {
    try {
      std::forward<Handler>(handler)();
    } catch (const Exception& error) {
      Report(error.Message());
    } catch (const std::exception& error) {
      Report(error.what());
    }
  }

  // The error report: ends a mouse grab, then shows the message in a box
  // captioned with the application title.
  void Report(std::string_view message) const;

  const QString& Caption() const noexcept { return caption_; }
  void SetPresenter(ErrorPresenter presenter) { presenter_ = std::move(presenter); }

 private:
  QString caption_;
  ErrorPresenter presenter_;
};

}  // namespace vesmarin::app
