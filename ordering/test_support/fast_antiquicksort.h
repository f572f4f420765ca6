// The quicksort's adversary of antiquicksort.h built in O(n log n) rather than
// in the sort's own quadratic time, so that it can be made for millions of
// items.
#pragma once

#include "antiquicksort.h"

namespace vesmarin::testing {

// The same values and the same count of comparisons as AntiQuicksort(count):
// the sort's passes are replayed in their order, each scan jumping to where it
// stops and counting the comparisons it skips, with the adversary's answers
// for the comparisons on the way.
Adversary FastAntiQuicksort(int count);

}  // namespace vesmarin::testing
