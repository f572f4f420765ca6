#include "number_format.h"

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif

#include <cstring>

namespace vesmarin::cli {

NumberFormat UserNumberFormat() {
  NumberFormat format;
#ifndef _WIN32
  // A locale object of its own, so that the process's locale stays C.
  const locale_t numeric = newlocale(LC_NUMERIC_MASK, "", locale_t{});
  if (numeric == locale_t{}) return format;
  const char* point = nl_langinfo_l(RADIXCHAR, numeric);
  const char* separator = nl_langinfo_l(THOUSEP, numeric);
  if (point != nullptr && std::strlen(point) == 1) format.decimalPoint = point[0];
  if (separator != nullptr && std::strlen(separator) == 1) format.thousandsSeparator = separator[0];
  freelocale(numeric);
#endif
  return format;
}

}  // namespace vesmarin::cli
