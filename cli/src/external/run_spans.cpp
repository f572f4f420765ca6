/*
 * Feeds a ranged merge from compressed runs, which can only be read forwards. Start and End turn a
 * round's bounds into offsets, Hold moves the window of bytes in memory to them, and each
 * SpanSource then reads its own view of that window. Hold may move the buffer, so no SpanSource
 * may outlive the round it was made for.
 */
#include "external/run_spans.h"

#include <algorithm>
#include <cstring>

#include "vesmarin/external/range_plan.h"

namespace vesmarin::cli {

// Needs begin_ <= from <= to. With bytes 100 to 150 held, Hold(180, 220) drops all 50, reads 70
// from 150 on, then drops 30.
void RunSpan::Hold(std::uint64_t from, std::uint64_t to) {
  const auto held = [&] { return begin_ + bytes_.size(); };
  const auto pass = [&](std::uint64_t bytes) {
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(bytes));
    begin_ += bytes;
  };
  pass(std::min(from, held()) - begin_);
  if (held() < to) {
    std::size_t have = bytes_.size();
    // Taken at the size the round needs, not grown by half again.
    bytes_.reserve(static_cast<std::size_t>(to - begin_));
    bytes_.resize(static_cast<std::size_t>(to - begin_));
    while (have < bytes_.size()) {
      const std::size_t got = source_.Read(bytes_.data() + have, bytes_.size() - have);
      if (got == 0) source_.CutShort();
      have += got;
    }
  }
  // Bytes read only to pass over them, where `from` was past what was held.
  pass(from - begin_);
}

std::uint64_t RunSpan::Start(const external::Bound* bound,
                             const external::RecordOrder& order) const {
  return bound != nullptr ? external::StartOf(run_.samples, *bound, order) : 0;
}

std::uint64_t RunSpan::End(const external::Bound* bound, const external::RecordOrder& order) const {
  if (bound == nullptr) return run_.size;
  const std::uint64_t before = external::StartOf(run_.samples, *bound, order);
  // The sample at `before` may have records on both sides of the bound, so the span runs on to the
  // next one: with samples at 0, 400 and 900 and `before` 400, it ends at 900.
  const auto after = std::upper_bound(
      run_.samples.begin(), run_.samples.end(), before,
      [](std::uint64_t offset, const external::Sample& sample) { return offset < sample.offset; });
  return after != run_.samples.end() ? after->offset : run_.size;
}

std::size_t SpanSource::Read(char* into, std::size_t size) {
  // Once the view is empty this gives 0, the end of the source.
  const std::size_t count = std::min(size, bytes_.size());
  std::memcpy(into, bytes_.data(), count);
  bytes_.remove_prefix(count);
  return count;
}

void SpanSource::CutShort() {
  run_.CutShort();
}

}  // namespace vesmarin::cli
