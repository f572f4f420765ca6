// Locale names as the collation takes them, judged before ICU sees them.
#pragma once

#include <string_view>

namespace vesmarin::detail {

// False for a name that could lead to a file: one with "/", "\", ".." or a
// NUL byte. ICU never sees such a name.
constexpr bool IsPlainLocaleName(std::string_view locale) noexcept {
  return locale.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         locale.find("..") == std::string_view::npos;
}

// True for the names that ask for the root collation: "", "root", and the C
// library's "C" and "POSIX", with or without a ".codeset" or "@modifier".
constexpr bool AsksForRoot(std::string_view locale) noexcept {
  if (locale.empty() || locale == "root") return true;
  const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
  return base == "C" || base == "POSIX";
}

}  // namespace vesmarin::detail
