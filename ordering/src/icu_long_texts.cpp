// The collation of texts too long to hold, read through LongTextIterator:
// compared by ucol_strcollIter, which passes over the texts' equal start
// unit by unit before it collates; the start of a key made by
// ucol_nextSortKeyPart, which stops reading once the key's first level
// fills the room asked for.
#include <unicode/ucol.h>

#include <algorithm>
#include <limits>

#include "icu_collation.h"
#include "long_text_iterator.h"
#include "vesmarin/exceptions.h"

namespace vesmarin {
namespace {

void CheckUtf8(bool readsLongTexts) {
  if (!readsLongTexts) {
    throw Exception("long lines are collated a block at a time only in UTF-8");
  }
}

void CheckStatus(UErrorCode status, const char* what) {
  if (U_FAILURE(status)) throw Exception(std::string(what) + ": " + u_errorName(status));
}

}  // namespace

int IcuCollation::CompareLong(LongText& first, LongText& second) const {
  CheckUtf8(ReadsLongTexts());
  detail::LongTextIterator left(first);
  detail::LongTextIterator right(second);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      ucol_strcollIter(collator_.get(), left.Iterator(), right.Iterator(), &status);
  left.Rethrow();
  right.Rethrow();
  CheckStatus(status, "cannot compare long lines");
  return static_cast<int>(result);
}

std::size_t IcuCollation::LongKeyStart(LongText& text, std::uint8_t* key, std::size_t room) const {
  CheckUtf8(ReadsLongTexts());
  if (room == 0) return 0;
  detail::LongTextIterator units(text);
  uint32_t state[2] = {0, 0};
  const auto count =
      static_cast<int32_t>(std::min<std::size_t>(room, std::numeric_limits<int32_t>::max() - 1));
  UErrorCode status = U_ZERO_ERROR;
  const int32_t got =
      ucol_nextSortKeyPart(collator_.get(), units.Iterator(), state, key, count, &status);
  units.Rethrow();
  CheckStatus(status, "cannot make the key of a long line");
  // A part that does not fill the room ends the key: its zero byte, which
  // ucol_getSortKey writes last, comes after it.
  if (got < count) {
    key[got] = 0;
    return static_cast<std::size_t>(got) + 1;
  }
  return static_cast<std::size_t>(got);
}

}  // namespace vesmarin
