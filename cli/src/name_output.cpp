#include "name_output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "vesmarin/detail/slices.h"
#include "vesmarin/string_list.h"

namespace vesmarin::cli {
namespace {

// Names a block holds: some megabytes of text.
constexpr std::size_t kNamesPerBlock = 1 << 16;

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EPIPE) throw OutputClosed("standard output closed");
      throw OutputError(std::string("write error: ") + std::strerror(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void WriteNames(const TStringList& list, LineEnd lineEnd, int fd, unsigned threads) {
  const std::string_view end = lineEnd == LineEnd::kCrLf ? "\r\n" : "\n";
  const std::vector<TStringList::Item>& items = list.Items();
  if (threads == 0) threads = 1;
  std::vector<std::string> blocks(threads);
  // A round: up to `threads` blocks of kNamesPerBlock names, made at once.
  for (std::size_t first = 0; first < items.size(); first += threads * kNamesPerBlock) {
    const std::size_t last = std::min(items.size(), first + threads * kNamesPerBlock);
    const auto used = static_cast<unsigned>((last - first + kNamesPerBlock - 1) / kNamesPerBlock);
    detail::RunSlices(used, [&](unsigned slice) {
      std::string& block = blocks[slice];
      block.clear();
      const std::size_t begin = first + slice * kNamesPerBlock;
      const std::size_t stop = std::min(last, begin + kNamesPerBlock);
      for (std::size_t k = begin; k < stop; ++k) {
        block += items[k].name;
        block += end;
      }
    });
    for (unsigned slice = 0; slice < used; ++slice) WriteAll(fd, blocks[slice]);
  }
}

}  // namespace vesmarin::cli
