// The message every interface gives for a locale without a collation, in the
// library's core, so that vesmarin-sort, which opens collations through its
// module, words it as the rest do.
#include <string>
#include <string_view>

#include "vesmarin/collation.h"
#include "vesmarin/quoted_value.h"

namespace vesmarin {

std::string NoCollationMessage(std::string_view locale) {
  return "no collation for locale " + QuotedValue(locale);
}

}  // namespace vesmarin
