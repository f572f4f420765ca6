// --check: whether the names come in order, over the input whole or in
// chunks, the first name out of order reported with its place.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "group_order.h"
#include "name_input.h"

namespace vesmarin::cli {

// Whether comparing two names raises its conversion error for the first.
using FirstRaises = std::function<bool(std::string_view, std::string_view)>;

class OrderCheck {
 public:
  // `diagnose`: report the first name out of order on standard error
  // ("FILE:LINE: disorder: NAME"). `unique`: equal names are out of order
  // too. `reverse`: the order is the other way round.
  OrderCheck(const NameCompare& compare, const FirstRaises& firstRaises, Separator separator,
             bool diagnose, bool unique, bool reverse)
      : compare_(compare),
        firstRaises_(firstRaises),
        separator_(separator),
        diagnose_(diagnose),
        unique_(unique),
        reverse_(reverse) {}

  // Checks the names of `input` after every name checked before. False at the
  // first name out of order. A conversion error throws EConvertError with the
  // place of the name that raises it.
  bool Continue(const InputText& input, std::span<const std::string_view> names);

 private:
  const NameCompare& compare_;
  const FirstRaises& firstRaises_;
  Separator separator_;
  bool diagnose_;
  bool unique_;
  bool reverse_;
  bool any_ = false;
  std::string last_;  // the last name checked, and its place
  std::string lastPlace_;
};

}  // namespace vesmarin::cli
