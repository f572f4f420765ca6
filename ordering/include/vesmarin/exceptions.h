// Errors of the ordering library: every one carries a message for the user.
#pragma once

#include <exception>
#include <string>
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

}  // namespace vesmarin
