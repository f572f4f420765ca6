#include "global_key_options.h"

namespace vesmarin::cli {

void InheritGlobalKeyOptions(Options& options) {
  // -f changes no key, as both orders ignore case already; like the others,
  // it makes the whole line a key where no -k is given.
  if (!options.ignoreLeadingBlanks && !options.ignoreCase && options.numeric == KeyKind::kText) {
    return;
  }
  if (options.keys.empty()) {
    KeyDefinition whole;  // -k1: the whole line, from its first field
    whole.wholeLine = true;
    options.keys.push_back(whole);
  }
  for (KeyDefinition& definition : options.keys) {
    if (definition.ownOptions) continue;
    if (options.numeric != KeyKind::kText) definition.key.kind = options.numeric;
    if (options.ignoreLeadingBlanks) {
      definition.key.start.skipBlanks = true;
      if (definition.key.end) definition.key.end->skipBlanks = true;
    }
  }
}

}  // namespace vesmarin::cli
