#include "icu_collation.h"

#include <unicode/uloc.h>
#include <unicode/ures.h>
#include <unicode/ustring.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <limits>

#include "locale_name.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/quoted_value.h"

namespace vesmarin {
namespace {

// ICU takes lengths as int32_t, so a larger size would change its value in the casts below.
constexpr std::size_t kLongestName = std::numeric_limits<int32_t>::max();

// Whether ICU has locale data of its own for the language, script, region
// and variant `locale` names (sv_SE, de-AT, zh_TW through its alias), not
// only a fallback to a shorter name (sv_SW to sv, de_DE_GARBAGE to de_DE).
// A C library's "@modifier" without "=" (sv_SE@euro) is left out of the
// judgement, as the user's locale leaves it out; ICU's keywords are not part
// of the name judged.
bool HasLocaleData(std::string_view locale) {
  const std::size_t at = locale.find('@');
  if (at != std::string_view::npos && locale.find('=', at) == std::string_view::npos) {
    locale = locale.substr(0, at);
  }
  const std::string name(locale);
  char canonical[ULOC_FULLNAME_CAPACITY];
  char base[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  uloc_canonicalize(name.c_str(), canonical, sizeof canonical, &status);
  // A canonical name that fills the buffer has no NUL: no locale is that long.
  if (status == U_STRING_NOT_TERMINATED_WARNING) return false;
  uloc_getBaseName(canonical, base, sizeof base, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return false;
  UResourceBundle* bundle = ures_open(nullptr, base, &status);
  ures_close(bundle);
  return status == U_ZERO_ERROR;
}

}  // namespace

IcuCollation::Collator IcuCollation::OpenCollator(const std::string& locale, UErrorCode& status) {
  // ICU reads "" as the root locale; a null pointer would select the process's default locale
  // instead.
  const char* name = detail::IsPlainLocaleName(locale) ? locale.c_str() : "";
  return Collator(ucol_open(name, &status));
}

IcuCollation::IcuCollation(const std::string& locale, bool caseSensitive,
                           const std::string& codeSet)
    : reader_(detail::CodeSetReader::Open(codeSet)) {
  UErrorCode status = U_ZERO_ERROR;
  collator_ = OpenCollator(locale, status);
  if (U_FAILURE(status) || !collator_) {
    throw Exception("Cannot open the collation of locale " + QuotedValue(locale) + ": " +
                    u_errorName(status));
  }
  // Secondary strength: accents count, letter case does not.
  ucol_setStrength(collator_.get(), caseSensitive ? UCOL_TERTIARY : UCOL_SECONDARY);
}

int32_t IcuCollation::ToUtf16(std::string_view name, std::vector<UChar>& text) const {
  if (reader_) return reader_->Read(name, text);
  if (name.size() >= kLongestName / 4) return -1;
  // Ill-formed UTF-8 reads as U+FFFD, as ucol_strcollUTF8 reads it.
  text.resize(std::max<std::size_t>(name.size(), 1));
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // One unit per input byte is always enough: one to three bytes give one unit, four bytes give
  // two, and an ill-formed byte gives at most one U+FFFD.
  u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, name.data(),
                       static_cast<int32_t>(name.size()), 0xFFFD, nullptr, &status);
  // Text that fills the buffer exactly only raises ICU's missing-terminator warning, which
  // U_FAILURE lets pass; the length is returned, so no terminator is needed.
  return U_FAILURE(status) ? -1 : length;
}

int IcuCollation::Compare(std::string_view first, std::string_view second) const {
  if (reader_) {
    const int32_t firstLength = reader_->Read(first, utf16_);
    const int32_t secondLength = reader_->Read(second, other_);
    // -2 lies outside ICU's own results -1, 0 and 1, so a failure can be told from an order.
    if (firstLength < 0 || secondLength < 0) return -2;
    return static_cast<int>(
        ucol_strcoll(collator_.get(), utf16_.data(), firstLength, other_.data(), secondLength));
  }
  if (first.size() > kLongestName || second.size() > kLongestName) return -2;
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      ucol_strcollUTF8(collator_.get(), first.data(), static_cast<int32_t>(first.size()),
                       second.data(), static_cast<int32_t>(second.size()), &status);
  if (U_FAILURE(status)) return -2;
  return static_cast<int>(result);
}

std::size_t IcuCollation::SortKey(std::string_view name, std::uint8_t* key,
                                  std::size_t room) const {
  const int32_t length = ToUtf16(name, utf16_);
  if (length < 0) return 0;
  const int32_t size =
      ucol_getSortKey(collator_.get(), utf16_.data(), length, key,
                      static_cast<int32_t>(std::min<std::size_t>(room, kLongestName)));
  // ICU returns the size the whole key needs, even when that exceeds `room`: a 20-byte key with
  // room for 16 gives 20, and the caller must then not use the bytes as a complete key.
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::string IcuCollation::Version() const {
  UVersionInfo library, collator;
  u_getVersion(library);
  ucol_getVersion(collator_.get(), collator);
  char libraryText[U_MAX_VERSION_STRING_LENGTH], collatorText[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(library, libraryText);
  u_versionToString(collator, collatorText);
  return std::string("ICU ") + libraryText + ", collator " + collatorText;
}

std::unique_ptr<Collation> IcuCollation::Clone() const {
  UErrorCode status = U_ZERO_ERROR;
  Collator clone(ucol_clone(collator_.get(), &status));
  if (U_FAILURE(status) || !clone) {
    throw Exception(std::string("Cannot copy the collation: ") + u_errorName(status));
  }
  // The constructor used here is private, out of reach of std::make_unique.
  return std::unique_ptr<Collation>(
      new IcuCollation(std::move(clone), reader_ ? reader_->Clone() : nullptr));
}

bool HasCollation(const std::string& locale) {
  if (!detail::IsPlainLocaleName(locale)) return false;
  if (detail::AsksForRoot(locale)) return true;
  UErrorCode status = U_ZERO_ERROR;
  const IcuCollation::Collator collator = IcuCollation::OpenCollator(locale, status);
  if (U_FAILURE(status) || !collator) return false;
  if (!HasLocaleData(locale)) return false;
  // No warning: ICU opened just what was asked for, a locale of its own or
  // the root named with keywords ("und-u-kn-true", "root@collation=search").
  if (status == U_ZERO_ERROR) return true;
  // ICU 72 warns U_USING_DEFAULT_WARNING for en_US too, whose rules are the
  // root's: the valid locale, not the warning, tells a locale ICU knows from
  // one it fell back to the root for ("xx-u-kn-true").
  const char* valid = ucol_getLocaleByType(collator.get(), ULOC_VALID_LOCALE, &status);
  if (U_FAILURE(status) || valid == nullptr) return false;
  const std::string_view base =
      std::string_view(valid).substr(0, std::string_view(valid).find('@'));
  return !base.empty() && base != "root";
}

std::unique_ptr<Collation> MakeCollation(const std::string& locale, bool caseSensitive,
                                         const std::string& codeSet) {
  return std::make_unique<IcuCollation>(locale, caseSensitive, codeSet);
}

}  // namespace vesmarin
