// --print-key: each name's sort key in hex, a TAB and the name, in input
// order, for sorters that order bytes (LC_ALL=C sort and the like).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "name_output.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"

namespace vesmarin::cli {

// The strict number rule's error for the name at Position().
class EKeyConvertError : public EConvertError {
 public:
  EKeyConvertError(const EConvertError& error, std::size_t position)
      : EConvertError(error), position_(position) {}
  std::size_t Position() const noexcept { return position_; }

 private:
  std::size_t position_;
};

// The lines of all `names`, each its key in lower-case hex (the custom
// order's format 1, or `collation`'s key when not null), a TAB, the name and
// `lineEnd`. Under NumberLimit::kInt32 a first number above 2147483647 is
// an EKeyConvertError, thrown before anything is written.
std::string KeyLines(std::span<const std::string_view> names, const Collation* collation,
                     NumberLimit numbers, LineEnd lineEnd);

}  // namespace vesmarin::cli
