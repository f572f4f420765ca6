// The outcome of one comparison for the fuzz targets: its result, or the
// message of the conversion error it raised. Any other exception leaves the
// target and counts as a crash.
#pragma once

#include <string>
#include <utility>

#include "vesmarin/exceptions.h"

namespace vesmarin::fuzz {

struct Outcome {
  bool failed = false;
  int result = 0;
  std::string message;

  bool operator==(const Outcome&) const = default;

  std::string Describe() const {
    return failed ? "EConvertError \"" + message + "\"" : std::to_string(result);
  }
};

template <class Call>
Outcome OutcomeOf(Call&& call) {
  try {
    return Outcome{false, std::forward<Call>(call)(), {}};
  } catch (const EConvertError& error) {
    return Outcome{true, 0, error.Message()};
  }
}

}  // namespace vesmarin::fuzz
