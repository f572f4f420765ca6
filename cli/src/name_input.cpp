#include "name_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "cli_errors.h"
#include "vesmarin/detail/slices.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kReadSize = 1 << 20;
// Below this many bytes one thread reads the names faster than several.
constexpr std::size_t kParallelSplitSize = 1 << 20;

[[noreturn]] void Fail(const std::string& path, int error) {
  throw InputError((path == "-" ? std::string("standard input") : path) + ": " +
                   std::strerror(error));
}

// Closes the descriptor it was given on every way out, standard input aside.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ != STDIN_FILENO) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const noexcept { return fd_; }

 private:
  int fd_;
};

// The first CR or LF at or after `pos`, or `size`; eight bytes at a time, a
// word being passed over when none of its bytes lies in 0x0A-0x0D.
std::size_t FindLineEnd(const char* data, std::size_t pos, std::size_t size) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  for (; pos + 8 <= size; pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + pos, sizeof word);
    const std::uint64_t seven = word & kOnes * 127;
    // 0x80 in each byte strictly between 0x09 and 0x0E.
    if (((kOnes * (127 + 0x0E) - seven) & ~word & (seven + kOnes * (127 - 0x09)) & kOnes * 128) !=
        0) {
      break;
    }
  }
  while (pos < size && data[pos] != '\n' && data[pos] != '\r') ++pos;
  return pos;
}

// Calls line(begin, end) for every line of `text`, which holds no NUL.
template <class Line>
void ForEachLine(std::string_view text, const Line& line) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t begin = pos;
    pos = FindLineEnd(data, pos, size);
    line(begin, pos);
    if (pos < size && data[pos] == '\r') ++pos;
    if (pos < size && data[pos] == '\n') ++pos;
  }
}

}  // namespace

bool AppendInput(const std::string& path, TextBuffer& text) {
  int fd = STDIN_FILENO;
  if (path != "-") {
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(path, errno);
  }
  const Descriptor input(fd);
  // A regular file's size is known: room for it is made once.
  struct stat status {};
  std::size_t expected = kReadSize;
  if (::fstat(input.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    expected = static_cast<std::size_t>(status.st_size) + 1;
  }
  text.Room(expected);
  for (;;) {
    char* room = text.Room(text.RoomLeft() > 0 ? 1 : kReadSize);
    const ssize_t got = ::read(input.Get(), room, text.RoomLeft());
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(path, errno);
    }
    if (got == 0) return false;
    const auto* nul =
        static_cast<const char*>(std::memchr(room, '\0', static_cast<std::size_t>(got)));
    if (nul != nullptr) {
      text.Commit(static_cast<std::size_t>(nul - room));
      return true;
    }
    text.Commit(static_cast<std::size_t>(got));
  }
}

void ReadInputs(const std::vector<std::string>& paths, TextBuffer& text) {
  if (paths.empty()) {
    AppendInput("-", text);
    return;
  }
  for (const std::string& path : paths) {
    if (AppendInput(path, text)) return;
  }
}

std::vector<std::string_view> SplitNames(std::string_view text, unsigned threads) {
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  std::vector<std::size_t> cuts{0};
  if (text.size() >= kParallelSplitSize) {
    for (unsigned slice = 1; slice < threads; ++slice) {
      const std::size_t lineEnd =
          text.find('\n', std::max(text.size() / threads * slice, cuts.back()));
      if (lineEnd == std::string_view::npos) break;
      cuts.push_back(lineEnd + 1);
    }
  }
  cuts.push_back(text.size());
  const auto slices = static_cast<unsigned>(cuts.size() - 1);
  auto part = [&](unsigned slice) {
    return text.substr(cuts[slice], cuts[slice + 1] - cuts[slice]);
  };
  // Count the names of each slice, then put each slice's views in place.
  std::vector<std::size_t> firsts(slices + 1, 0);
  detail::RunSlices(slices, [&](unsigned slice) {
    std::size_t count = 0;
    ForEachLine(part(slice), [&count](std::size_t, std::size_t) { ++count; });
    firsts[slice + 1] = count;
  });
  for (unsigned slice = 0; slice < slices; ++slice) firsts[slice + 1] += firsts[slice];
  std::vector<std::string_view> names(firsts.back());
  detail::RunSlices(slices, [&](unsigned slice) {
    const std::string_view piece = part(slice);
    std::size_t next = firsts[slice];
    ForEachLine(piece, [&](std::size_t begin, std::size_t end) {
      names[next++] = piece.substr(begin, end - begin);
    });
  });
  return names;
}

}  // namespace vesmarin::cli
