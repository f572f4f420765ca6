#include "global_key_options.h"

namespace vesmarin::cli {

void InheritGlobalKeyOptions(Options& options) {
  if (!options.ignoreLeadingBlanks) return;
  if (options.keys.empty()) options.keys.emplace_back();  // -k1: the whole line
  for (KeyDefinition& definition : options.keys) {
    if (definition.ownOptions) continue;
    definition.key.start.skipBlanks = true;
    if (definition.key.end) definition.key.end->skipBlanks = true;
  }
}

}  // namespace vesmarin::cli
