// The user's locale where names are always read as UTF-8 (Windows, whatever
// its code pages, and WebAssembly): the user's default collation, which ""
// stands for in MakeCollation, and the UTF-8 code set.
#include <string>

#include "vesmarin/collation.h"

namespace vesmarin {

std::string UserCollationLocale() {
  return {};
}

std::string UserCodeSet() {
  return "UTF-8";
}

}  // namespace vesmarin
