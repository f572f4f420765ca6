// The fuzz targets' assertion: on a broken property, print what broke and the
// values involved, then abort, so that libFuzzer saves the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "escaped.h"

namespace vesmarin::fuzz {

using testing::Escaped;

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "property broken: %s\n", what.c_str());
  std::abort();
}

inline void Check(bool holds, const std::string& what) {
  if (!holds) Fail(what);
}

}  // namespace vesmarin::fuzz
