// The collation on ICU: UTF-8 names compared as they stand, no conversion.
#pragma once

#include <unicode/ucol.h>

#include <memory>
#include <string>
#include <string_view>

#include "vesmarin/collation.h"

namespace vesmarin {

class IcuCollation final : public Collation {
 public:
  // Throws Exception when ICU cannot open a collator for `locale`.
  IcuCollation(const std::string& locale, bool caseSensitive);

  int Compare(std::string_view first, std::string_view second) const override;

  const UCollator* Handle() const noexcept { return collator_.get(); }

 private:
  struct Closer {
    void operator()(UCollator* collator) const noexcept { ucol_close(collator); }
  };
  std::unique_ptr<UCollator, Closer> collator_;
};

}  // namespace vesmarin
