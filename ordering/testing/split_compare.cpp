/*
 * Ranks two names by the pieces SplitName fills in, prefix, then number, then suffix, where a
 * later piece counts only when the earlier ones tie.
 */
#include "split_compare.h"

#include <cstdint>
#include <string>

#include "vesmarin/name_compare.h"

namespace vesmarin::testing {
namespace {

// Unsigned byte order; a leading part orders first.
int CompareText(const std::string& first, const std::string& second) {
  const int order = std::string_view(first).compare(second);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

int CompareBySplit(std::string_view first, std::string_view second) {
  std::string prefix1, suffix1, prefix2, suffix2;
  std::int32_t number1 = 0, number2 = 0;
  SplitName(first, prefix1, number1, suffix1);
  SplitName(second, prefix2, number2, suffix2);
  if (const int order = CompareText(prefix1, prefix2); order != 0) return order;
  // Compared rather than subtracted, since the difference of two 32-bit numbers can overflow.
  if (number1 != number2) return number1 < number2 ? -1 : 1;
  return CompareText(suffix1, suffix2);
}

}  // namespace vesmarin::testing
