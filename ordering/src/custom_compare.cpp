// The natural order over the window's string list (TStringList::CustomSort).
#include <string>

#include "name_compare_internals.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/string_list.h"

namespace vesmarin {

int CustomCompare(const TStringList& list, int index1, int index2) {
  const std::string& first = list.Get(index1);
  // The first name is split before the second is read.
  if (!list.IsValidIndex(index2) && detail::NumberOverflows(first)) {
    throw detail::ConvertError(first);
  }
  return CompareNames(first, list.Get(index2));
}

}  // namespace vesmarin
