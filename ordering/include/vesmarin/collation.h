// The default order of names: the user's locale collation, letter case ignored.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vesmarin {

// A three-way comparison of UTF-8 names by a locale's collation.
class Collation {
 public:
  virtual ~Collation() = default;

  // -1, 0 or 1 as `first` orders before, equal to or after `second`;
  // -2 when the comparison fails.
  virtual int Compare(std::string_view first, std::string_view second) const = 0;
};

// The collation locale the user asked for: the first of LC_ALL, LC_COLLATE and
// LANG that is set and not empty, without its ".codeset" and "@modifier".
// "C", "POSIX" and nothing at all give "" (the root collation).
std::string UserCollationLocale();

// Opens the collation of `locale` ("" for the root collation). With
// `caseSensitive` off, names that differ only in letter case compare equal;
// accents count either way. Throws Exception when no collation can be opened.
std::unique_ptr<Collation> MakeCollation(const std::string& locale, bool caseSensitive);

}  // namespace vesmarin
