#include "name_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cli_errors.h"
#include "input_failure.h"
#include "system/system_io.h"
#include "vesmarin/internal/crew.h"
#include "vesmarin/line_ends.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kReadSize = 1 << 20;
// A file is read by several threads from this many bytes a thread on.
constexpr std::size_t kParallelReadShare = 8 << 20;
// Below this many bytes one thread reads the names faster than several.
constexpr std::size_t kParallelSplitSize = 1 << 20;

// Calls name(begin, end) for every name of `text`.
// Lines end as everywhere (line_ends.h); a NUL byte never reaches them, as
// the reading stops at one.
template <class Name>
void ForEachName(std::string_view text, Separator separator, const Name& name) {
  if (separator == Separator::kLineEnd) {
    ForEachLine(text, NulRule::kInLine,
                [&name](std::size_t begin, std::size_t end, bool) { name(begin, end); });
    return;
  }
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t begin = pos;
    const void* nul = std::memchr(data + pos, '\0', size - pos);
    pos = nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : size;
    name(begin, pos);
    if (pos < size) ++pos;
  }
}

std::size_t LineAt(std::string_view text, std::size_t offset, Separator separator) {
  std::size_t line = 1;
  ForEachName(text.substr(0, offset), separator, [&](std::size_t, std::size_t end) {
    if (end < offset) ++line;
  });
  return line;
}

}  // namespace

// Reads `size` bytes of a regular file from offset `base` into `room` on up to
// `threads` threads, each its own share with pread, so that the copies and
// the first touches of the buffer's pages run side by side. Returns how many
// bytes lie there without a gap: fewer when the file has shrunk meanwhile.
std::size_t ReadShares(int fd, const std::string& path, char* room, std::size_t size,
                       std::int64_t base, unsigned threads, internal::WorkerPool* pool) {
  const unsigned shares = static_cast<unsigned>(
      std::clamp<std::size_t>(size / kParallelReadShare, 1, std::max(threads, 1u)));
  std::vector<std::size_t> got(shares, 0);
  std::vector<int> errors(shares, 0);
  internal::RunSlices(pool, shares, [&](unsigned share) {
    const std::size_t begin = size * share / shares;
    const std::size_t end = size * (share + 1) / shares;
    while (begin + got[share] < end) {
      const std::int64_t part =
          system::ReadAt(fd, room + begin + got[share], end - begin - got[share],
                         base + static_cast<std::int64_t>(begin + got[share]));
      if (part < 0 && errno == EINTR) continue;
      if (part < 0) errors[share] = errno;
      if (part <= 0) break;
      got[share] += static_cast<std::size_t>(part);
    }
  });
  std::size_t whole = 0;
  for (unsigned share = 0; share < shares; ++share) {
    if (errors[share] != 0) FailInput(InputStep::kRead, path, errors[share]);
    whole += got[share];
    if (got[share] < size * (share + 1) / shares - size * share / shares) break;
  }
  return whole;
}

bool AppendInput(const std::string& path, TextBuffer& text, Separator separator, unsigned threads,
                 internal::WorkerPool* pool) {
  const system::ReadableFile input(path);
  if (!input.IsOpen()) FailInput(InputStep::kOpen, path, errno);
  // A regular file's size is known: room for it is made once, and a large
  // one is read in shares from where its offset stands.
  std::size_t expected = kReadSize;
  std::int64_t base = -1;
  std::int64_t size = 0;
  if (system::RegularFileExtent(input.Fd(), base, size) && size > base) {
    expected = static_cast<std::size_t>(size - base) + 1;
  }
  char* start = text.Room(expected);
  std::size_t ahead = 0;  // bytes read by ReadShares, not yet looked at
  if (base >= 0 && expected > kParallelReadShare && threads > 1) {
    ahead = ReadShares(input.Fd(), path, start, expected - 1, base, threads, pool);
    // Reading goes on where the shares end, as it would have from the start.
    if (!system::Seek(input.Fd(), base + static_cast<std::int64_t>(ahead)))
      FailInput(InputStep::kRead, path, errno);
  }
  for (;;) {
    char* room = text.Room(text.RoomLeft() > 0 ? 1 : kReadSize);
    if (ahead > 0) {
      const std::size_t bytes = ahead;
      ahead = 0;
      if (separator == Separator::kLineEnd) {
        if (const void* nul = std::memchr(room, '\0', bytes)) {
          text.Commit(static_cast<std::size_t>(static_cast<const char*>(nul) - room));
          return true;
        }
      }
      text.Commit(bytes);
      continue;
    }
    const std::int64_t got = system::ReadSome(input.Fd(), room, text.RoomLeft());
    if (got < 0) {
      if (errno == EINTR) continue;
      FailInput(InputStep::kRead, path, errno);
    }
    if (got == 0) return false;
    const auto bytes = static_cast<std::size_t>(got);
    if (separator == Separator::kLineEnd) {
      if (const void* nul = std::memchr(room, '\0', bytes)) {
        const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - room);
        text.Commit(at);
        return true;
      }
    }
    text.Commit(bytes);
  }
}

void ReadInputs(const std::vector<std::string>& paths, Separator separator, InputText& input,
                unsigned threads, internal::WorkerPool* pool) {
  const std::vector<std::string> standardInput{"-"};
  for (const std::string& path : paths.empty() ? standardInput : paths) {
    const std::size_t begin = input.bytes.Size();
    const bool nul = AppendInput(path, input.bytes, separator, threads, pool);
    input.files.push_back({path, begin, input.bytes.Size()});
    if (nul) {
      const std::string_view bytes = input.Text().substr(begin);
      FailNul(path, LineAt(bytes, bytes.size(), separator));
    }
  }
}

NameViews SplitNames(const InputText& input, Separator separator, unsigned threads,
                     internal::WorkerPool* pool) {
  const std::string_view text = input.Text();
  const char cut = separator == Separator::kNul ? '\0' : '\n';
  // Slices [cuts[k], cuts[k + 1]) lie within one file each.
  std::vector<std::size_t> cuts;
  for (const InputFile& file : input.files) {
    cuts.push_back(file.begin);
    const std::size_t size = file.end - file.begin;
    if (text.size() < kParallelSplitSize || size == 0) continue;
    const std::size_t pieces = std::max<std::size_t>(1, size * threads / text.size());
    for (std::size_t piece = 1; piece < pieces; ++piece) {
      const std::size_t at =
          text.find(cut, std::max(file.begin + size / pieces * piece, cuts.back()));
      if (at == std::string_view::npos || at + 1 >= file.end) break;
      cuts.push_back(at + 1);
    }
  }
  cuts.push_back(text.size());
  const auto slices = static_cast<unsigned>(cuts.size() - 1);
  auto part = [&](unsigned slice) {
    return text.substr(cuts[slice], cuts[slice + 1] - cuts[slice]);
  };
  // Count the names of each slice, then put each slice's views in place.
  std::vector<std::size_t> firsts(slices + 1, 0);
  internal::RunSlices(pool, slices, [&](unsigned slice) {
    std::size_t count = 0;
    ForEachName(part(slice), separator, [&count](std::size_t, std::size_t) { ++count; });
    firsts[slice + 1] = count;
  });
  for (unsigned slice = 0; slice < slices; ++slice) firsts[slice + 1] += firsts[slice];
  NameViews names(firsts.back());
  internal::RunSlices(pool, slices, [&](unsigned slice) {
    const std::string_view piece = part(slice);
    std::size_t next = firsts[slice];
    ForEachName(piece, separator, [&](std::size_t begin, std::size_t end) {
      names.Place(next++, piece.substr(begin, end - begin));
    });
  });
  return names;
}

std::size_t LineOf(std::string_view text, std::size_t offset, Separator separator) {
  return LineAt(text, offset, separator);
}

std::string PlaceOf(const InputText& input, std::string_view name, Separator separator) {
  const std::string_view text = input.Text();
  const auto offset = static_cast<std::size_t>(name.data() - text.data());
  for (const InputFile& file : input.files) {
    if (offset < file.begin || offset >= file.end) continue;
    const std::size_t line =
        LineAt(text.substr(file.begin, file.end - file.begin), offset - file.begin, separator);
    return file.name + ":" + std::to_string(file.firstLine - 1 + line);
  }
  return "-";
}

}  // namespace vesmarin::cli
