// Errors of the ordering library: every one carries a message for the user.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace vesmarin {

// The common base: a message, as shown to the user.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A digit run whose value does not fit a signed 32-bit integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;

  // The error of the digit run `run`: "'RUN' is not a valid integer value",
  // the run whole, leading zeros included, in the message and in Run().
  static EConvertError OfRun(std::string_view run) {
    EConvertError error(Text(run));
    error.run_ = run;
    return error;
  }

  // The digit run, whole; empty for an error made from a message alone.
  const std::string& Run() const noexcept { return run_; }

  // The digits of a long run that a message shows before its length.
  static constexpr std::size_t kShownDigits = 20;

  // The message with a run of more than `digits` digits shortened to its
  // first `digits`, "..." and its length, for a line that a run of a million
  // digits would swamp: "'2147483648...' (1000000 digits) is not a valid
  // integer value". The message as it is for a shorter run, or none.
  std::string ShortMessage(std::size_t digits = kShownDigits) const {
    if (run_.size() <= digits) return Message();
    return Text(std::string_view(run_).substr(0, digits),
                "...' (" + std::to_string(run_.size()) + " digits)");
  }

 private:
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) of the
  // insert that "'" + std::string(run) inlines.
  static std::string Text(std::string_view run, std::string_view close = "'") {
    return std::string("'").append(run).append(close).append(" is not a valid integer value");
  }

  std::string run_;
};

// A position outside a string list.
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

// An operation the object cannot carry out in its present state.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// A sort asked to stop (its stop flag set) before it ended.
class EStopped : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace vesmarin
