// The collation order of names: the user's locale collation, letter case ignored:
// ICU's on Linux, the system's on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vesmarin/long_text.h"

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
  // Compare ranks the names, equal exactly when Compare gives 0. When the
  // length returned exceeds `room`, the key was not written whole and must be
  // made again with that much room. 0 when no key can be made; Compare then
  // fails for that name too.
  virtual std::size_t SortKey(std::string_view name, std::uint8_t* key, std::size_t room) const = 0;

  // The versions the order and the keys hold for: the collation library's
  // and the collator's ("ICU 72.1, collator 153.120.43.8" on Linux, "Windows
  // NLS 0x60305.0x60305 {GUID}" on Windows). A newer version may rank some
  // names and make some keys differently: a stored key column records it
  // beside the keys and makes them again when it changes.
  virtual std::string Version() const = 0;

  // An equal collation for another thread: one object is never used by two
  // threads at once.
  virtual std::unique_ptr<Collation> Clone() const = 0;

  // Whether the two calls below work: where texts are read as UTF-8 through
  // ICU. False by default, and on Windows.
  virtual bool ReadsLongTexts() const { return false; }

  // Compare of two texts read a block at a time, never held whole: -1, 0 or
  // 1, as Compare ranks them whole. Throws Exception where the texts cannot
  // be read or compared, or ReadsLongTexts is false.
  virtual int CompareLong(LongText& first, LongText& second) const;

  // Writes the first `room` bytes of the sort key of `text` to `key` (the
  // whole key where it is shorter, its zero byte last), reading the text a
  // block at a time, and returns their count. Throws as CompareLong does.
  virtual std::size_t LongKeyStart(LongText& text, std::uint8_t* key, std::size_t room) const;
};

// The collation locale the user asked for. On Linux: the first of LC_ALL,
// LC_COLLATE and LANG that is set and not empty, without its ".codeset" and
// "@modifier"; "C", "POSIX" and nothing at all give "" (the root collation).
// On Windows: "", the user's default locale.
std::string UserCollationLocale();

// The code set names are read in. On Linux: that of the user's character
// type, from the first of LC_ALL, LC_CTYPE and LANG that is set and not
// empty, as nl_langinfo(CODESET) names it ("UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968" for "C"), and "UTF-8" when that locale is not installed.
// On Windows: always "UTF-8".
std::string UserCodeSet();

// Whether there is a collation for `locale`. "" and the names that ask for
// the root collation ("root", or "C" or "POSIX" with or without a ".codeset"
// or "@modifier") are true everywhere; a name with "/", "\", ".." or a NUL
// byte is false before the system sees it.
// On Linux: whether ICU has a collation of its own or through a fallback
// (de_AT through de, sv_SE.UTF-8 through sv), not the root collation, and
// locale data for the name's language, script, region and variant: a name
// ICU only replaces by a shorter one (sv_SW by sv, sv_SE_X by sv_SE) is
// false. "und" and BCP 47 keywords on it ("und-u-kn-true") name the root
// collation too; a C library's "@modifier" (sv_SE@euro) is not judged.
// On Windows: whether IsValidLocaleName knows the name, taken the C library's
// way ("sv_SE.UTF-8" as "sv-SE"; a name with a hyphen as it stands).
bool HasCollation(const std::string& locale);

// Opens the collation of `locale`, for names in `codeSet`. With
// `caseSensitive` off, names that differ only in letter case compare equal;
// accents count either way. A locale HasCollation finds no collation for, and
// a name with "/", "\", ".." or a NUL byte, gets the root collation, quietly.
// On Linux: "" is the root collation too. Names in a code set other than
// UTF-8 are read through an ICU converter, a byte sequence it cannot map
// collating as U+FFFD (as ill-formed UTF-8 does); UTF-8, ASCII, "" and a code
// set ICU has no converter for are read as UTF-8. Throws Exception when no
// collation can be opened.
// On Windows: "" is the user's default locale, and the root collation is the
// invariant locale's. Names are always read as UTF-8, each maximal ill-formed
// subpart as U+FFFD, and compared in UTF-16 by CompareStringEx, with
// NORM_IGNORECASE unless `caseSensitive`; sort keys come from LCMapStringEx,
// rewritten so that their only zero byte ends them.
std::unique_ptr<Collation> MakeCollation(const std::string& locale, bool caseSensitive,
                                         const std::string& codeSet = "UTF-8");

// The message for a locale without a collation: "no collation for locale
// 'NAME'", the name quoted and shortened as QuotedValue does.
std::string NoCollationMessage(std::string_view locale);

// MakeCollation for a locale the caller names (an argument, an option, a
// function's parameter), where a typo must not pass for the root collation:
// throws Exception with NoCollationMessage when HasCollation is false.
std::unique_ptr<Collation> MakeNamedCollation(const std::string& locale, bool caseSensitive,
                                              const std::string& codeSet = "UTF-8");

}  // namespace vesmarin
