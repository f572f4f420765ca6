// The options given for whole lines that GNU sort hands on to every key
// without letters of its own: -b, -n and -h. Without -k, such an option makes
// the whole line one key, from its first field to its end.
#pragma once

#include "options.h"

namespace vesmarin::cli {

// With -b, each key without letters of its own skips leading blanks at its
// start and its end, and keeps following -r; with -n or -h, it compares as
// a number of that kind. Without keys, the one key "-k1" does. The last
// resort that compares whole lines is unchanged.
void InheritGlobalKeyOptions(Options& options);

}  // namespace vesmarin::cli
