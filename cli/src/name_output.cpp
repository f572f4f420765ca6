#include "name_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cli_errors.h"
#include "vesmarin/string_list.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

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

void WriteNames(const TStringList& list, LineEnd lineEnd, int fd) {
  const std::string_view end = lineEnd == LineEnd::kCrLf ? "\r\n" : "\n";
  std::string block;
  block.reserve(kBlockSize);
  for (const TStringList::Item& item : list.Items()) {
    if (block.size() + item.name.size() + end.size() > kBlockSize) {
      WriteAll(fd, block);
      block.clear();
      // A name longer than a block goes out by itself.
      if (item.name.size() >= kBlockSize) {
        WriteAll(fd, item.name);
        WriteAll(fd, end);
        continue;
      }
    }
    block += item.name;
    block += end;
  }
  WriteAll(fd, block);
}

}  // namespace vesmarin::cli
