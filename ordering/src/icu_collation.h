// The collation on ICU: UTF-8 names compared as they stand; ill-formed UTF-8
// reads as U+FFFD.
#pragma once

#include <unicode/ucol.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vesmarin/collation.h"

namespace vesmarin {

class IcuCollation final : public Collation {
 public:
  // Throws Exception when ICU cannot open a collator for `locale`.
  IcuCollation(const std::string& locale, bool caseSensitive);

  int Compare(std::string_view first, std::string_view second) const override;
  std::size_t SortKey(std::string_view name, std::uint8_t* key, std::size_t room) const override;
  std::unique_ptr<Collation> Clone() const override;

 private:
  struct Closer {
    void operator()(UCollator* collator) const noexcept { ucol_close(collator); }
  };
  using Collator = std::unique_ptr<UCollator, Closer>;

  explicit IcuCollation(Collator collator) : collator_(std::move(collator)) {}

  Collator collator_;
  mutable std::vector<UChar> utf16_;  // the name being keyed, in UTF-16
};

}  // namespace vesmarin
