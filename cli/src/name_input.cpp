#include "name_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "cli_errors.h"
#include "vesmarin/detail/slices.h"
#include "vesmarin/string_list.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kReadSize = 1 << 20;
// Below this many bytes one thread reads the names faster than several.
constexpr std::size_t kParallelFillSize = 1 << 20;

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

}  // namespace

void AppendInput(const std::string& path, std::string& text) {
  int fd = STDIN_FILENO;
  if (path != "-") {
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(path, errno);
  }
  const Descriptor input(fd);
  // A regular file's size is known: read it into room made once.
  struct stat status {};
  if (::fstat(input.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    text.reserve(text.size() + static_cast<std::size_t>(status.st_size) + 1);
  }
  std::size_t size = text.size();
  for (;;) {
    if (text.capacity() == size) text.reserve(std::max(2 * size, size + kReadSize));
    text.resize(text.capacity());
    const ssize_t got = ::read(input.Get(), text.data() + size, text.size() - size);
    if (got < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      text.resize(size);
      Fail(path, error);
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  text.resize(size);
}

std::string ReadInputs(const std::vector<std::string>& paths) {
  std::string text;
  if (paths.empty()) {
    AppendInput("-", text);
  } else {
    for (const std::string& path : paths) AppendInput(path, text);
  }
  return text;
}

void FillNameList(std::string_view text, TStringList& list, unsigned threads) {
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  std::vector<std::size_t> cuts{0};
  if (text.size() >= kParallelFillSize) {
    for (unsigned slice = 1; slice < threads; ++slice) {
      const std::size_t lineEnd =
          text.find('\n', std::max(text.size() / threads * slice, cuts.back()));
      if (lineEnd == std::string_view::npos) break;
      cuts.push_back(lineEnd + 1);
    }
  }
  cuts.push_back(text.size());
  if (cuts.size() == 2) {
    const auto lineEnds =
        std::count(text.begin(), text.end(), '\n') + std::count(text.begin(), text.end(), '\r');
    // SetText keeps the room when it empties the list.
    list.Items().reserve(static_cast<std::size_t>(lineEnds) + 1);
    list.SetText(text);
    return;
  }
  const auto slices = static_cast<unsigned>(cuts.size() - 1);
  std::vector<TStringList> parts(slices);
  detail::RunSlices(slices, [&](unsigned slice) {
    parts[slice].SetText(text.substr(cuts[slice], cuts[slice + 1] - cuts[slice]));
  });
  std::size_t count = 0;
  for (const TStringList& part : parts) count += part.Items().size();
  const UpdateBracket bracket(list);
  list.Clear();
  std::vector<TStringList::Item>& items = list.Items();
  items.reserve(count);
  for (TStringList& part : parts) {
    std::move(part.Items().begin(), part.Items().end(), std::back_inserter(items));
  }
}

}  // namespace vesmarin::cli
