// How many threads the sorts may use.
#pragma once

namespace vesmarin::cli {

// The cores this process may run on (its CPU affinity), at least 1.
unsigned AvailableCores();

}  // namespace vesmarin::cli
