/*
 * Turns a Python call's order arguments into checked settings, raising on bad ones, and keeps one
 * opened collation per locale.
 */
#include "order_choice.h"

namespace py = pybind11;

namespace vesmarin::python {

OrderChoice ChooseOrder(const std::string& order, const py::object& locale, bool anyLength) {
  OrderChoice choice;
  if (order == "collation") {
    choice.collation = true;
  } else if (order != "natural") {
    throw py::value_error("order must be 'natural' or 'collation', not '" + order + "'");
  }
  // A given locale is checked even for natural order; without one, natural order leaves
  // choice.locale empty.
  if (locale.is_none()) {
    if (choice.collation) choice.locale = UserCollationLocale();
  } else {
    if (!py::isinstance<py::str>(locale)) {
      throw py::type_error(std::string("locale must be a str or None, not ") +
                           Py_TYPE(locale.ptr())->tp_name);
    }
    choice.locale = locale.cast<std::string>();
    if (!HasCollation(choice.locale)) throw py::value_error(NoCollationMessage(choice.locale));
  }
  choice.numbers = anyLength ? NumberLimit::kAnyLength : NumberLimit::kInt32;
  return choice;
}

const Collation& CollationCache::Get(const std::string& locale) {
  // A new locale gets a null entry here, so if MakeCollation throws, the next call finds null and
  // tries again.
  std::unique_ptr<Collation>& collation = collations_[locale];
  if (!collation) collation = MakeCollation(locale, false, "UTF-8");
  return *collation;
}

}  // namespace vesmarin::python
