// The collation of a locale the caller names: one rule for every interface
// (the tool's --locale, the C interface, the database extensions, Python),
// HasCollation's, so that a mistyped name is refused alike everywhere.
#include <memory>
#include <string>

#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"

namespace vesmarin {

std::unique_ptr<Collation> MakeNamedCollation(const std::string& locale, bool caseSensitive,
                                              const std::string& codeSet) {
  if (!HasCollation(locale)) throw Exception(NoCollationMessage(locale));
  return MakeCollation(locale, caseSensitive, codeSet);
}

}  // namespace vesmarin
