#include "name_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "system_io.h"
#include "vesmarin/crew.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kViewsAhead = 64;
constexpr std::size_t kBytesAhead = 32;

// One thread's block: the lines of names[order[begin]], ... as far as they fit.
class Block {
 public:
  Block() : bytes_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {}

  // Fills the block from order position `begin` up to `end` or until the next
  // line does not fit; returns the position after the last line taken.
  std::size_t Fill(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
                   std::size_t begin, std::size_t end, std::string_view lineEnd) {
    used_ = 0;
    std::size_t k = begin;
    for (; k < end; ++k) {
      // The names lie anywhere in the input: ask for the views and the
      // bytes of names a little ahead, so that their reads overlap.
      if (k + kViewsAhead < end) __builtin_prefetch(&names[order[k + kViewsAhead]]);
      if (k + kBytesAhead < end) __builtin_prefetch(names[order[k + kBytesAhead]].data());
      const std::string_view name = names[order[k]];
      if (kBlockSize - used_ < name.size() + lineEnd.size()) break;
      std::memcpy(bytes_.get() + used_, name.data(), name.size());
      used_ += name.size();
      std::memcpy(bytes_.get() + used_, lineEnd.data(), lineEnd.size());
      used_ += lineEnd.size();
    }
    return k;
  }

  std::string_view Bytes() const noexcept { return {bytes_.get(), used_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t used_ = 0;
};

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::int64_t written = system::WriteSome(fd, bytes.data(), bytes.size());
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EPIPE) throw OutputClosed("standard output closed");
      throw OutputError(std::string("write error: ") + std::strerror(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void WriteNames(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
                LineEnd lineEnd, int fd, unsigned threads) {
  using namespace std::string_view_literals;
  const std::string_view end = lineEnd == LineEnd::kCrLf  ? "\r\n"sv
                               : lineEnd == LineEnd::kNul ? "\0"sv
                                                          : "\n"sv;
  const std::size_t count = order.size();
  if (count == 0) return;
  std::size_t bytes = 0;
  for (const std::string_view name : names) bytes += name.size() + end.size();
  // Names a block is given: as many as fit on average.
  const std::size_t perBlock = std::max<std::size_t>(1, kBlockSize / (bytes / count + 1));
  threads = static_cast<unsigned>(
      std::clamp<std::size_t>((count + perBlock - 1) / perBlock, 1, std::max(threads, 1u)));
  std::vector<Block> blocks(threads);
  std::vector<std::size_t> stops(threads);

  for (std::size_t first = 0; first < count; first += threads * perBlock) {
    const std::size_t last = std::min(count, first + threads * perBlock);
    const auto used = static_cast<unsigned>((last - first + perBlock - 1) / perBlock);
    auto share = [&](unsigned slice) { return first + slice * perBlock; };
    RunSlices(used, [&](unsigned slice) {
      stops[slice] =
          blocks[slice].Fill(names, order, share(slice), std::min(last, share(slice + 1)), end);
    });
    for (unsigned slice = 0; slice < used; ++slice) {
      WriteAll(fd, blocks[slice].Bytes());
      // What did not fit: refilled here, and a name longer than a block
      // written from where it stands.
      const std::size_t stop = std::min(last, share(slice + 1));
      for (std::size_t k = stops[slice]; k < stop;) {
        const std::size_t next = blocks[slice].Fill(names, order, k, stop, end);
        if (next == k) {
          WriteAll(fd, names[order[k]]);
          WriteAll(fd, end);
          ++k;
        } else {
          WriteAll(fd, blocks[slice].Bytes());
          k = next;
        }
      }
    }
  }
}

}  // namespace vesmarin::cli
