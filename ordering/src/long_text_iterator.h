// A LongText read as ICU's UCharIterator over its UTF-16: the UTF-8 bytes
// turned into UTF-16 a block at a time, as u_strFromUTF8WithSub turns the
// whole text (each maximal ill-formed subpart as U+FFFD). A block ends
// before a byte that starts a sequence, so that no sequence is split. The blocks' starts are kept
// as they are met, so that the iterator may go back to any index; the last two blocks are held.
#pragma once

#include <unicode/uiter.h>

#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "vesmarin/long_text.h"

namespace vesmarin::detail {

class LongTextIterator {
 public:
  explicit LongTextIterator(LongText& text);
  LongTextIterator(const LongTextIterator&) = delete;
  LongTextIterator& operator=(const LongTextIterator&) = delete;

  // The iterator, valid while this object lives. What the text's reading
  // throws is kept and raised again by Rethrow (nothing is thrown through
  // ICU): the reading's own error, std::bad_alloc, or Exception.
  UCharIterator* Iterator() noexcept { return &iterator_; }
  void Rethrow() const;

  // The text seen to end before byte `limit` (or before the block that
  // holds it begins); whether a read went that far.
  void Limit(std::uint64_t limit) noexcept { limit_ = limit; }
  bool Cut() const noexcept { return cut_; }

 private:
  struct Block {
    std::int64_t begin = -1;  // its first unit's index, -1 while unset
    std::uint64_t byte = 0;   // its first byte
    std::u16string units;
  };
  // A block start: the index of its first unit and its first byte.
  struct Start {
    std::int64_t index;
    std::uint64_t byte;
  };

  // The unit at `index`, U_SENTINEL past the end.
  UChar32 UnitAt(std::int64_t index);
  // Turns the block from `start` on into `block`; false at the text's end,
  // at the limit and on a failure, which it keeps.
  bool Load(const Start& start, Block& block);
  bool LoadBlock(const Start& start, Block& block);
  // The text's length in units, found by reading it to the end.
  std::int64_t Length();

  static int32_t GetIndex(UCharIterator* iterator, UCharIteratorOrigin origin);
  static int32_t Move(UCharIterator* iterator, int32_t delta, UCharIteratorOrigin origin);
  static UBool HasNext(UCharIterator* iterator);
  static UBool HasPrevious(UCharIterator* iterator);
  static UChar32 Current(UCharIterator* iterator);
  static UChar32 Next(UCharIterator* iterator);
  static UChar32 Previous(UCharIterator* iterator);
  static uint32_t GetState(const UCharIterator* iterator);
  static void SetState(UCharIterator* iterator, uint32_t state, UErrorCode* status);

  LongText& text_;
  UCharIterator iterator_{};
  std::int64_t index_ = 0;
  std::int64_t length_ = -1;   // -1 until known
  std::vector<Start> starts_;  // the blocks' starts met so far, in order
  Block blocks_[2];            // the last two blocks read
  int last_ = 0;               // the one of them read last
  std::string bytes_;          // a block's bytes
  std::uint64_t limit_ = std::numeric_limits<std::uint64_t>::max();
  bool cut_ = false;
  std::exception_ptr failure_;  // what the reading threw
};

}  // namespace vesmarin::detail
