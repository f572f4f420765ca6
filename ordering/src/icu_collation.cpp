#include "icu_collation.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <limits>

#include "vesmarin/exceptions.h"

namespace vesmarin {
namespace {

constexpr std::size_t kLongestName = std::numeric_limits<int32_t>::max();

}  // namespace

IcuCollation::IcuCollation(const std::string& locale, bool caseSensitive) {
  UErrorCode status = U_ZERO_ERROR;
  collator_.reset(ucol_open(locale.c_str(), &status));
  if (U_FAILURE(status) || !collator_) {
    throw Exception("Cannot open the collation of locale \"" + locale +
                    "\": " + u_errorName(status));
  }
  // Secondary strength: accents count, letter case does not.
  ucol_setStrength(collator_.get(), caseSensitive ? UCOL_TERTIARY : UCOL_SECONDARY);
}

int IcuCollation::Compare(std::string_view first, std::string_view second) const {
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
  if (name.size() >= kLongestName / 4) return 0;
  // Ill-formed UTF-8 reads as U+FFFD, as ucol_strcollUTF8 reads it.
  utf16_.resize(std::max<std::size_t>(name.size(), 1));
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16_.data(), static_cast<int32_t>(utf16_.size()), &length, name.data(),
                       static_cast<int32_t>(name.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return 0;
  const int32_t size =
      ucol_getSortKey(collator_.get(), utf16_.data(), length, key,
                      static_cast<int32_t>(std::min<std::size_t>(room, kLongestName)));
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

std::unique_ptr<Collation> IcuCollation::Clone() const {
  UErrorCode status = U_ZERO_ERROR;
  Collator clone(ucol_clone(collator_.get(), &status));
  if (U_FAILURE(status) || !clone) {
    throw Exception(std::string("Cannot copy the collation: ") + u_errorName(status));
  }
  return std::unique_ptr<Collation>(new IcuCollation(std::move(clone)));
}

std::unique_ptr<Collation> MakeCollation(const std::string& locale, bool caseSensitive) {
  return std::make_unique<IcuCollation>(locale, caseSensitive);
}

}  // namespace vesmarin
