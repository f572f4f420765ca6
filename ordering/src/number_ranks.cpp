#include "number_ranks.h"

#include <algorithm>
#include <string>

#include "parallel_key_sort.h"
#include "vesmarin/internal/crew.h"

namespace vesmarin::detail {
namespace {

// A text's place in the sort: its code's first eight bytes, highest first
// and zeros after a shorter code, which decide most comparisons, the text's
// position and its code's length. Two codes of at most eight bytes with
// equal heads are equal, as no code is a leading part of another.
struct Entry {
  std::uint64_t head;
  std::uint32_t index;
  std::uint32_t size;
};

std::uint64_t HeadOf(std::string_view code) noexcept {
  std::uint64_t head = 0;
  const std::size_t size = std::min<std::size_t>(code.size(), 8);
  for (std::size_t k = 0; k < size; ++k) {
    head |= static_cast<std::uint64_t>(static_cast<unsigned char>(code[k])) << (56 - 8 * k);
  }
  return head;
}

}  // namespace

std::vector<std::uint32_t> NumberRanks(std::span<const std::string_view> texts, KeyKind kind,
                                       const NumberFormat& format, unsigned threads,
                                       const StopCheck& stop, internal::WorkerPool* pool) {
  const std::size_t n = texts.size();
  const unsigned slices =
      std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(n / 4096 + 1)));
  std::vector<std::string> blocks(slices);
  std::vector<std::size_t> ends(n);
  std::vector<Entry> entries(n);
  internal::ForEachSlice(pool, n, slices, [&](unsigned slice, std::size_t begin, std::size_t end) {
    std::string& block = blocks[slice];
    block.reserve((end - begin) * 16);
    for (std::size_t k = begin; k < end; ++k) {
      stop.At(k - begin);
      const std::size_t at = block.size();
      AppendNumberCode(texts[k], kind, format, block);
      ends[k] = block.size();
      const std::string_view code = std::string_view(block).substr(at);
      entries[k] = {HeadOf(code), static_cast<std::uint32_t>(k),
                    static_cast<std::uint32_t>(std::min<std::size_t>(code.size(), 0xFFFFFFFF))};
    }
  });
  std::vector<std::string_view> codes(n);
  internal::ForEachSlice(pool, n, slices, [&](unsigned slice, std::size_t begin, std::size_t end) {
    for (std::size_t k = begin, at = 0; k < end; at = ends[k], ++k) {
      codes[k] = std::string_view(blocks[slice]).substr(at, ends[k] - at);
    }
  });
  auto compare = [&codes](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head ? -1 : 1;
    if (a.size <= 8 && b.size <= 8) return 0;
    const int order = codes[a.index].compare(codes[b.index]);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  };
  SortKeysUnlessStopped(std::span<Entry>(entries), compare, threads, stop, pool);
  std::vector<std::uint32_t> ranks(n);
  std::uint32_t rank = 0;
  for (std::size_t k = 0; k < n; ++k) {
    stop.At(k);
    if (k > 0 && compare(entries[k - 1], entries[k]) != 0) ++rank;
    ranks[entries[k].index] = rank;
  }
  return ranks;
}

}  // namespace vesmarin::detail
