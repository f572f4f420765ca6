// The names of a string list, in list order, for filling lists and comparing
// them in checks.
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

// Empties the list, then adds the names in order.
inline void Fill(TStringList& list, const std::vector<std::string>& names) {
  list.Clear();
  for (const std::string& name : names) list.Add(name);
}

}  // namespace vesmarin::testing
