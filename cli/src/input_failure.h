// An input that cannot be opened or read, in GNU sort's words: "open failed:
// FILE: reason", "read failed: FILE: reason" (standard input is "-"); and a
// NUL byte in a line-separated input.
#pragma once

#include <cstddef>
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

// "FILE:LINE: a NUL byte in a name (use -z for NUL-separated names)".
[[noreturn]] inline void FailNul(const std::string& name, std::size_t line) {
  throw InputError(name + ":" + std::to_string(line) +
                   ": a NUL byte in a name (use -z for NUL-separated names)");
}

}  // namespace vesmarin::cli
