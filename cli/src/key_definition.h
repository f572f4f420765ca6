// -k POS1[,POS2] and -t SEP, spelled as GNU sort spells them.
#pragma once

#include <string_view>
#include <vector>

#include "vesmarin/line_keys.h"

namespace vesmarin::cli {

// One -k as given: POS1 is F[.C][OPTS], POS2 is F[.C][OPTS], fields and
// characters counted from 1, C 0 in POS2 the field's end. The options: b
// (skip the field's leading blanks: in POS1 for the start, in POS2 for the
// end), r (this key reversed) and f (fold lower case to upper, which both
// orders do already), n and h (the key compared as a number, as sort -n and
// sort -h compare it); the others of GNU sort are usage errors that say so.
struct KeyDefinition {
  LineKey key;              // key.reverse: the key's own r
  bool ownOptions = false;  // any of b, f, r, n, h given: -r, -n, -h then do not apply
  bool wholeLine = false;   // made by -b, -n or -h without -k
};

// `kind` (-n or -h) given where `given` was already: the two cannot go
// together. Throws UsageError as GNU sort words it.
KeyKind CombineKinds(KeyKind given, KeyKind kind);

// Throws UsageError naming `definition` and what is wrong with it.
KeyDefinition ParseKeyDefinition(std::string_view definition);

// The byte of -t SEP: one byte, or "\0" for NUL. Throws UsageError for an
// empty or longer SEP.
char ParseSeparator(std::string_view value);

// The keys for KeyedOrder when the whole output is reversed after the sort
// for -r (`reverse`): a key without options of its own follows -r, and so
// compares forwards before the reversal; a key with its own options ignores
// -r, so its own r is turned round to undo the reversal.
std::vector<LineKey> KeysToSortBy(const std::vector<KeyDefinition>& definitions, bool reverse);

}  // namespace vesmarin::cli
