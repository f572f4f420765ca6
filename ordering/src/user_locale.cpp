#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string>

#include "vesmarin/collation.h"

namespace vesmarin {

std::string UserCollationLocale() {
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string locale(value);
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") return {};
    return locale;
  }
  return {};
}

std::string UserCodeSet() {
  // A locale object of its own, so that the process's locale stays as it is.
  const locale_t ctype = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (ctype == locale_t{}) return "UTF-8";
  std::string codeSet = nl_langinfo_l(CODESET, ctype);
  freelocale(ctype);
  return codeSet;
}

}  // namespace vesmarin
