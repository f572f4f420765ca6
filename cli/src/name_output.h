// The tool's output path: names one a line, in a given order, through a few
// large blocks.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "vesmarin/internal/worker_pool.h"

namespace vesmarin::cli {

// What follows each name: LF, CR LF, or (with -z) NUL.
enum class LineEnd { kLf, kCrLf, kNul };

// The bytes of `lineEnd`.
constexpr std::string_view LineEndBytes(LineEnd lineEnd) noexcept {
  using namespace std::string_view_literals;
  return lineEnd == LineEnd::kCrLf ? "\r\n"sv : lineEnd == LineEnd::kNul ? "\0"sv : "\n"sv;
}

// Writes all of `bytes` to `fd`. Throws WriteFailure with the system's
// reason on failure, EPIPE when the reader has gone (SIGPIPE must be
// ignored).
void WriteAll(int fd, std::string_view bytes);

// Writes names[order[0]], names[order[1]], ..., each followed by `lineEnd`,
// to `fd`. Up to `threads` threads fill the blocks (those of `pool` where
// given, unless it is held already); this thread writes them,
// in order, while the next blocks are being filled. The blocks' memory is taken before the first
// byte is written, so running out of memory never leaves half an output.
void WriteNames(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
                LineEnd lineEnd, int fd, unsigned threads = 1,
                internal::WorkerPool* pool = nullptr);

}  // namespace vesmarin::cli
