// The stop flag's check under the name the library's sources use.
#pragma once

#include "vesmarin/internal/stop_check.h"

namespace vesmarin::detail {

using internal::kNamesBetweenStopChecks;
using internal::StopCheck;

}  // namespace vesmarin::detail
