// The default order of names: the user's locale collation, letter case ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vesmarin {

// A three-way comparison of names by a locale's collation.
class Collation {
 public:
  virtual ~Collation() = default;

  // -1, 0 or 1 as `first` orders before, equal to or after `second`;
  // -2 when the comparison fails.
  virtual int Compare(std::string_view first, std::string_view second) const = 0;

  // Writes the sort key of `name` to `key`, which has room for `room` bytes,
  // and returns the key's length. Keys end with their only zero byte, so two
  // keys compared byte by byte (memcmp over the shorter length) rank as
  // Compare ranks the names. When the length returned exceeds `room`, the key
  // was not written whole and must be made again with that much room. 0 when
  // no key can be made; Compare then fails for that name too.
  virtual std::size_t SortKey(std::string_view name, std::uint8_t* key, std::size_t room) const = 0;

  // An equal collation for another thread: one object is never used by two
  // threads at once.
  virtual std::unique_ptr<Collation> Clone() const = 0;
};

// The collation locale the user asked for: the first of LC_ALL, LC_COLLATE and
// LANG that is set and not empty, without its ".codeset" and "@modifier".
// "C", "POSIX" and nothing at all give "" (the root collation).
std::string UserCollationLocale();

// The code set of the user's character type: that of the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty, as nl_langinfo(CODESET) names
// it ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968" for "C"). "UTF-8" when that
// locale is not installed.
std::string UserCodeSet();

// Whether ICU has a collation for `locale`, of its own or through a fallback
// (de_AT through de, sv_SE.UTF-8 through sv): false when the collator opened
// for it is the root collation and `locale` does not ask for that ("",
// "root", or "C" or "POSIX" with or without a ".codeset" or "@modifier").
// A name with "/", "\", ".." or a NUL byte is false before ICU sees it.
bool HasCollation(const std::string& locale);

// Opens the collation of `locale` ("" for the root collation), for names in
// `codeSet`. With `caseSensitive` off, names that differ only in letter case
// compare equal; accents count either way. A locale HasCollation finds no
// collation for gets the root collation, quietly; a name with "/", "\", ".."
// or a NUL byte is not given to ICU at all. Names in a code set other than
// UTF-8 are read through an ICU converter, a byte sequence it cannot map
// collating as U+FFFD (as ill-formed UTF-8 does); UTF-8, ASCII, "" and a code set
// ICU has no converter for are read as UTF-8. Throws Exception when no
// collation can be opened.
std::unique_ptr<Collation> MakeCollation(const std::string& locale, bool caseSensitive,
                                         const std::string& codeSet = "UTF-8");

}  // namespace vesmarin
