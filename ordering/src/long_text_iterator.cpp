/*
 * Lets ICU walk a long text as UTF-16 without holding all of it. The static callbacks find their
 * object through the iterator's context and work on a unit index; units come from UnitAt, which
 * looks in the two held blocks, then loads blocks onward from the nearest known start. An error
 * cannot pass through ICU, so it is kept and the text seems to end there; the owner must call
 * Rethrow once ICU returns, before using the result.
 */
#include "long_text_iterator.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <new>

#include "vesmarin/exceptions.h"

namespace vesmarin::detail {
namespace {

// The bytes turned into UTF-16 at a time.
constexpr std::size_t kBlock = 1 << 16;
// ICU's iterators count in int32_t.
constexpr std::int64_t kLongest = std::numeric_limits<int32_t>::max();

LongTextIterator& Of(const UCharIterator* iterator) {
  return *static_cast<LongTextIterator*>(const_cast<void*>(iterator->context));
}

bool IsContinuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

LongTextIterator::LongTextIterator(LongText& text) : text_(text) {
  starts_.push_back({0, 0});
  // The callbacks get only the iterator, so its context must lead back here; a copied object would
  // still point at the old one.
  iterator_.context = this;
  iterator_.length = -1;
  iterator_.getIndex = GetIndex;
  iterator_.move = Move;
  iterator_.hasNext = HasNext;
  iterator_.hasPrevious = HasPrevious;
  iterator_.current = Current;
  iterator_.next = Next;
  iterator_.previous = Previous;
  iterator_.getState = GetState;
  iterator_.setState = SetState;
}

void LongTextIterator::Rethrow() const {
  if (failure_) std::rethrow_exception(failure_);
}

bool LongTextIterator::Load(const Start& start, Block& block) {
  block.begin = start.index;
  block.byte = start.byte;
  block.units.clear();
  // The end is judged before the limit, so a text no longer than the limit does not count as cut.
  if (failure_ || start.byte >= text_.Size()) return false;
  if (start.byte >= limit_) {
    cut_ = true;
    return false;
  }
  // Nothing is thrown through ICU, which calls the iterator.
  try {
    return LoadBlock(start, block);
  } catch (...) {
    failure_ = std::current_exception();
    return false;
  }
}

bool LongTextIterator::LoadBlock(const Start& start, Block& block) {
  bytes_.resize(kBlock);
  const std::size_t got =
      text_.Read(start.byte, bytes_.data(),
                 static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, limit_ - start.byte)));
  if (got == 0) throw Exception("a long line ended before its length");
  // Where the text goes on, the block ends before the last of its last
  // three bytes that is not a continuation byte: a sequence that starts
  // there may go on in the next block, and no sequence or ill-formed
  // subpart runs over such a byte. A sequence has at most four bytes, so
  // that three continuation bytes at the end end one.
  std::size_t end = got;
  // In a long ASCII text a full read of 65536 bytes gives a block of 65535, the last byte left for
  // the next. As back stays below got, a block keeps at least one byte and the walk moves on.
  if (start.byte + got < text_.Size()) {
    for (std::size_t back = 1; back <= 3 && back < got; ++back) {
      if (!IsContinuation(bytes_[got - back])) {
        end = got - back;
        break;
      }
    }
  }
  // UTF-16 needs no more units than UTF-8 has bytes: a four-byte sequence gives two, an ASCII byte
  // one.
  block.units.resize(end);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(block.units.data()),
                       static_cast<int32_t>(block.units.size()), &length, bytes_.data(),
                       static_cast<int32_t>(end), 0xFFFD, nullptr, &status);
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  // An all-ASCII block fills the buffer with no room for a terminator, which ICU reports as a
  // warning, not a failure.
  if (U_FAILURE(status)) {
    throw Exception(std::string("cannot read a long line: ") + u_errorName(status));
  }
  block.units.resize(static_cast<std::size_t>(length));
  const Start next{start.index + length, start.byte + end};
  if (next.index > kLongest) throw Exception("a long line has too many characters to collate");
  // A block read again ends at a start already known; adding it twice would break the order that
  // UnitAt's searches rely on.
  if (starts_.back().index < next.index && starts_.back().byte < next.byte) {
    starts_.push_back(next);
  }
  return true;
}

UChar32 LongTextIterator::UnitAt(std::int64_t index) {
  if (index < 0) return U_SENTINEL;
  for (const Block& block : blocks_) {
    if (block.begin >= 0 && index >= block.begin &&
        index < block.begin + static_cast<std::int64_t>(block.units.size())) {
      return block.units[static_cast<std::size_t>(index - block.begin)];
    }
  }
  // The block that holds it: the last start at or before it, then on from
  // there while the blocks end before it.
  auto after = std::upper_bound(starts_.begin(), starts_.end(), index,
                                [](std::int64_t i, const Start& start) { return i < start.index; });
  // With starts at 0, 65535 and 131070, index 70000 finds 131070 and steps back to 65535.
  Start start = *(after - 1);
  for (;;) {
    last_ = 1 - last_;
    Block& block = blocks_[last_];
    if (!Load(start, block)) {
      block.begin = -1;
      return U_SENTINEL;
    }
    const std::int64_t end = block.begin + static_cast<std::int64_t>(block.units.size());
    if (index < end) return block.units[static_cast<std::size_t>(index - block.begin)];
    // Each block read adds its end to the starts.
    const auto next =
        std::lower_bound(starts_.begin(), starts_.end(), end,
                         [](const Start& known, std::int64_t i) { return known.index < i; });
    if (next == starts_.end() || next->index != end) return U_SENTINEL;
    start = *next;
  }
}

std::int64_t LongTextIterator::Length() {
  if (length_ < 0) {
    // Each block read adds its end as the last start, so asking for the unit there reads the next
    // block, until none comes. After a failure or at the limit, the length is where reading
    // stopped.
    std::int64_t index = starts_.back().index;
    while (UnitAt(index) != U_SENTINEL) index = starts_.back().index;
    length_ = starts_.back().index;
  }
  return length_;
}

int32_t LongTextIterator::GetIndex(UCharIterator* iterator, UCharIteratorOrigin origin) {
  LongTextIterator& self = Of(iterator);
  switch (origin) {
    case UITER_ZERO:
    case UITER_START:
      return 0;
    case UITER_CURRENT:
      return static_cast<int32_t>(self.index_);
    case UITER_LIMIT:
    case UITER_LENGTH:
      return static_cast<int32_t>(self.Length());
  }
  return UITER_UNKNOWN_INDEX;
}

int32_t LongTextIterator::Move(UCharIterator* iterator, int32_t delta, UCharIteratorOrigin origin) {
  LongTextIterator& self = Of(iterator);
  std::int64_t to = delta;
  if (origin == UITER_CURRENT) to += self.index_;
  if (origin == UITER_LIMIT || origin == UITER_LENGTH) to += self.Length();
  if (to < 0) to = 0;
  // The unit before the target shows whether it is in reach without reading to the end. With 10
  // units, a move to 10 finds unit 9 and stands; a move to 15 finds no unit 14 and stops at 10.
  if (to > self.index_ && self.UnitAt(to - 1) == U_SENTINEL) to = self.Length();
  self.index_ = to;
  return static_cast<int32_t>(to);
}

UBool LongTextIterator::HasNext(UCharIterator* iterator) {
  LongTextIterator& self = Of(iterator);
  return self.UnitAt(self.index_) != U_SENTINEL;
}

UBool LongTextIterator::HasPrevious(UCharIterator* iterator) {
  return Of(iterator).index_ > 0;
}

UChar32 LongTextIterator::Current(UCharIterator* iterator) {
  LongTextIterator& self = Of(iterator);
  return self.UnitAt(self.index_);
}

UChar32 LongTextIterator::Next(UCharIterator* iterator) {
  LongTextIterator& self = Of(iterator);
  const UChar32 unit = self.UnitAt(self.index_);
  // At the end the index stays, so asking again gives U_SENTINEL again.
  if (unit != U_SENTINEL) ++self.index_;
  return unit;
}

UChar32 LongTextIterator::Previous(UCharIterator* iterator) {
  LongTextIterator& self = Of(iterator);
  if (self.index_ == 0) return U_SENTINEL;
  // From index 3 this gives unit 2 and leaves the index at 2.
  --self.index_;
  return self.UnitAt(self.index_);
}

uint32_t LongTextIterator::GetState(const UCharIterator* iterator) {
  // The index is the whole state, as blocks and starts do not depend on the position.
  return static_cast<uint32_t>(Of(iterator).index_);
}

void LongTextIterator::SetState(UCharIterator* iterator, uint32_t state, UErrorCode* status) {
  if (status == nullptr || U_FAILURE(*status)) return;
  Of(iterator).index_ = state;
}

}  // namespace vesmarin::detail
