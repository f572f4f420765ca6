// How many cores the process may keep busy, the count every sort of the
// library starts threads for unless told a number.
#pragma once

namespace vesmarin {

// The cores this process may run on (its CPU affinity), fewer where its
// cgroup's CPU quota allows less time than that many cores have (the quota
// over its period, rounded up), at least 1. On Windows, the process's
// affinity mask. Reads the system each call: callers that ask often keep it.
unsigned AvailableCores();

}  // namespace vesmarin
