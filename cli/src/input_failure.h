// An input that cannot be opened or read, in GNU sort's words: "open failed:
// FILE: reason", "read failed: FILE: reason" (standard input is "-").
#pragma once

#include <cstring>
#include <string>

#include "cli_errors.h"
#include "file_name_quoting.h"

namespace vesmarin::cli {

enum class InputStep { kOpen, kRead };

[[noreturn]] inline void FailInput(InputStep step, const std::string& path, int error) {
  throw InputError(std::string(step == InputStep::kOpen ? "open" : "read") +
                   " failed: " + QuotedFileName(path) + ": " + std::strerror(error));
}

}  // namespace vesmarin::cli
