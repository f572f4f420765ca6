// The tool's output path: the names of a list, one a line, through one buffer.
#pragma once

#include <string_view>

namespace vesmarin {
class TStringList;
}

namespace vesmarin::cli {

enum class LineEnd { kLf, kCrLf };

// Writes all of `bytes` to `fd`. Throws OutputClosed when the reader has gone
// (EPIPE; SIGPIPE must be ignored) and OutputError with the system's reason on
// any other failure.
void WriteAll(int fd, std::string_view bytes);

// Writes every name of `list`, in list order, each followed by `lineEnd`, to
// `fd` in large blocks. With kCrLf the bytes are those of list.Text(). Up to
// `threads` threads put the blocks together; this thread writes them, in order.
void WriteNames(const TStringList& list, LineEnd lineEnd, int fd, unsigned threads = 1);

}  // namespace vesmarin::cli
