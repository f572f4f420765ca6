#include "keyed_runs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "cli_errors.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/internal/crew.h"

namespace vesmarin::cli {
namespace {

// Below this many lines a chunk's keys are made and sorted on one thread.
constexpr std::size_t kLinesPerThread = 1 << 12;

// A line's place in the sort: its key's first eight bytes, highest first
// and zeros after a shorter key, which decide most comparisons without
// reading the key, and the line.
struct Entry {
  std::uint64_t head;
  std::uint32_t line;
};

std::uint64_t HeadOf(std::string_view key) noexcept {
  std::uint64_t head = 0;
  const std::size_t size = std::min<std::size_t>(key.size(), 8);
  for (std::size_t k = 0; k < size; ++k) {
    head |= static_cast<std::uint64_t>(static_cast<unsigned char>(key[k])) << (56 - 8 * k);
  }
  return head;
}

// Byte by byte, the shorter first where one leads the other, as the merge
// compares records.
int CompareBytes(std::string_view a, std::string_view b) noexcept {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (order != 0) return order;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Sorts `entries` by `before` on up to `threads` threads: slices sorted on
// their own, then merged in pairs, the pairs of each round side by side.
template <class Before>
void SortEntries(std::vector<Entry>& entries, const Before& before, unsigned threads,
                 internal::WorkerPool* pool) {
  const std::size_t n = entries.size();
  const auto parts =
      static_cast<unsigned>(std::clamp<std::size_t>(n / kLinesPerThread, 1, std::max(threads, 1u)));
  std::vector<std::size_t> bounds(parts + 1);
  for (unsigned part = 0; part <= parts; ++part) bounds[part] = n * part / parts;
  internal::RunSlices(pool, parts, [&](unsigned part) {
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(bounds[part]),
              entries.begin() + static_cast<std::ptrdiff_t>(bounds[part + 1]), before);
  });
  if (parts == 1) return;
  std::vector<Entry> other(n);
  std::vector<Entry>* from = &entries;
  std::vector<Entry>* to = &other;
  for (unsigned width = 1; width < parts; width *= 2) {
    const unsigned pairs = (parts + 2 * width - 1) / (2 * width);
    internal::RunSlices(pool, pairs, [&](unsigned pair) {
      const std::size_t low = bounds[std::min(parts, 2 * width * pair)];
      const std::size_t middle = bounds[std::min(parts, 2 * width * pair + width)];
      const std::size_t high = bounds[std::min(parts, 2 * width * pair + 2 * width)];
      const auto source = from->begin();
      std::merge(
          source + static_cast<std::ptrdiff_t>(low), source + static_cast<std::ptrdiff_t>(middle),
          source + static_cast<std::ptrdiff_t>(middle), source + static_cast<std::ptrdiff_t>(high),
          to->begin() + static_cast<std::ptrdiff_t>(low), before);
    });
    std::swap(from, to);
  }
  if (from != &entries) entries.swap(other);
}

}  // namespace

SortCost KeyedSortCost(std::size_t keys, bool collation) {
  // Per byte of text: the byte, its share of each key's code and of the
  // whole line's key (collation keys about three times the text), and of
  // the records laid out. Per line: its view, its key's view and the key's
  // end marks, its entry and the merge's copy of it, its place in the order.
  const std::uint64_t factor = collation ? 3 : 1;
  return {2 + (keys + 1) * factor, 96 + 4 * keys};
}

KeyedChunk::KeyedChunk(const KeyedRuns& runs, const NameChunk& chunk,
                       const std::vector<FileStart>& starts, unsigned threads,
                       internal::WorkerPool* pool) {
  const std::span<const std::string_view> lines = chunk.names->View();
  const std::size_t n = lines.size();
  const auto slices =
      static_cast<unsigned>(std::clamp<std::size_t>(n / kLinesPerThread, 1, std::max(threads, 1u)));
  const std::uint64_t factor = runs.collation != nullptr ? 3 : 1;
  blocks_.resize(slices);
  keys_.resize(n);
  std::vector<Entry> entries(n);
  internal::ForEachSlice(pool, n, slices, [&](unsigned slice, std::size_t begin, std::size_t end) {
    const std::unique_ptr<Collation> own =
        runs.collation != nullptr ? runs.collation->Clone() : nullptr;
    // Room for the keys as they are mostly made; pages not written to take
    // no memory, and a block that runs out grows.
    std::size_t text = 0;
    for (std::size_t k = begin; k < end; ++k) text += lines[k].size();
    std::string& block = blocks_[slice];
    block.reserve(text * (runs.keys + 1) * factor + (end - begin) * (3 * runs.keys + 4));
    std::vector<std::size_t> ends(end - begin);
    std::string key;
    for (std::size_t k = begin; k < end; ++k) {
      try {
        runs.order->CheckNumbers(lines[k]);
      } catch (const EConvertError& error) {
        throw LocatedConvertError(PlaceOfPosition(starts, chunk.firstPosition + k), error);
      }
      runs.order->LineSortKey(lines[k], runs.lastResort, key, own.get());
      block.append(key);
      ends[k - begin] = block.size();
      entries[k] = {HeadOf(key), static_cast<std::uint32_t>(k)};
    }
    for (std::size_t k = begin, start = 0; k < end; start = ends[k - begin], ++k) {
      keys_[k] = std::string_view(block.data() + start, ends[k - begin] - start);
    }
  });
  const bool reverse = runs.reverse;
  SortEntries(
      entries,
      [this, reverse](const Entry& a, const Entry& b) {
        int order = a.head < b.head   ? -1
                    : a.head > b.head ? 1
                                      : CompareBytes(keys_[a.line], keys_[b.line]);
        if (reverse) order = -order;
        return order != 0 ? order < 0 : a.line < b.line;
      },
      threads, pool);
  order_.resize(n);
  for (std::size_t k = 0; k < n; ++k) order_[k] = entries[k].line;
}

}  // namespace vesmarin::cli
