// The order a Python call asks for, from its order, locale and any_length
// arguments, checked as vesmarin-sort checks its options.
#pragma once

#include <pybind11/pybind11.h>

#include <map>
#include <memory>
#include <string>

#include "vesmarin/collation.h"
#include "vesmarin/name_compare.h"

namespace vesmarin::python {

struct OrderChoice {
  bool collation = false;
  // The collation's locale: the one given, else the user's (LC_ALL,
  // LC_COLLATE, LANG) at the time of the call.
  std::string locale;
  NumberLimit numbers = NumberLimit::kInt32;
};

// Throws ValueError for an order other than "natural" or "collation" and for
// a locale without a collation, TypeError for a locale that is not a str.
OrderChoice ChooseOrder(const std::string& order, const pybind11::object& locale, bool anyLength);

// Collations opened once for the key functions, by locale. Used with the GIL
// held only, so that no two threads use one collation at once.
class CollationCache {
 public:
  const Collation& Get(const std::string& locale);

 private:
  std::map<std::string, std::unique_ptr<Collation>> collations_;
};

}  // namespace vesmarin::python
