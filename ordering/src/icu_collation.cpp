#include "icu_collation.h"

#include <limits>

#include "vesmarin/exceptions.h"

namespace vesmarin {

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
  constexpr std::size_t kMaxLength = std::numeric_limits<int32_t>::max();
  if (first.size() > kMaxLength || second.size() > kMaxLength) return -2;
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      ucol_strcollUTF8(collator_.get(), first.data(), static_cast<int32_t>(first.size()),
                       second.data(), static_cast<int32_t>(second.size()), &status);
  if (U_FAILURE(status)) return -2;
  return static_cast<int>(result);
}

std::unique_ptr<Collation> MakeCollation(const std::string& locale, bool caseSensitive) {
  return std::make_unique<IcuCollation>(locale, caseSensitive);
}

}  // namespace vesmarin
