// The names of a string list, in list order, for comparing lists in checks.
#pragma once

#include <string>
#include <vector>

#include "vesmarin/string_list.h"

namespace vesmarin::testing {

inline std::vector<std::string> Names(const TStringList& list) {
  std::vector<std::string> names;
  names.reserve(list.Items().size());
  for (const TStringList::Item& item : list.Items()) names.push_back(item.name);
  return names;
}

}  // namespace vesmarin::testing
