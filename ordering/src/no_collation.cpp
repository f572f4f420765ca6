// The collation functions of a build without a collation library
// (WebAssembly): the caller ranks names by its own collation, and
// QuickSortOrderOfRanks gives the list's order from those ranks. Opening a
// collation here is an error, never a silent stand-in.
#include <memory>
#include <string>

#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"

namespace vesmarin {

bool HasCollation(const std::string&) {
  return false;
}

std::unique_ptr<Collation> MakeCollation(const std::string&, bool, const std::string&) {
  throw Exception("This build has no collation: rank the names with one and sort the ranks");
}

}  // namespace vesmarin
