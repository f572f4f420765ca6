// The tool's input path: the bytes of the files named, in one buffer, and a
// view of every name in it.
#pragma once

#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text_buffer.h"
#include "vesmarin/internal/large_pages.h"
#include "vesmarin/internal/worker_pool.h"

namespace vesmarin::cli {

// What ends a name: CR LF, a lone CR or a lone LF, or (with -z) a NUL.
enum class Separator { kLineEnd, kNul };

// Where one input file's bytes lie in the text.
struct InputFile {
  std::string name;  // as named on the command line, "-" for standard input
  std::size_t begin;
  std::size_t end;
  std::size_t firstLine = 1;  // the line the bytes start with: later ones for a file read in parts
};

// The bytes of every input file, one after another.
struct InputText {
  TextBuffer bytes;
  std::vector<InputFile> files;

  std::string_view Text() const noexcept { return bytes.View(); }
};

// Appends every byte of `path` to `text` ("-" is standard input). With
// kLineEnd, reading stops at a NUL byte, which no name holds there, and true
// is returned; the bytes before it are kept. Throws InputError "PATH: reason"
// when the file cannot be opened or read. A large regular file is read by up
// to `threads` threads, those of `pool` where given.
bool AppendInput(const std::string& path, TextBuffer& text, Separator separator,
                 unsigned threads = 1, internal::WorkerPool* pool = nullptr);

// Reads the files one after another into `input` (no file at all reads
// standard input). With kLineEnd a NUL byte is an error, InputError
// "FILE:LINE: a NUL byte in a name (use -z for NUL-separated names)".
void ReadInputs(const std::vector<std::string>& paths, Separator separator, InputText& input,
                unsigned threads = 1, internal::WorkerPool* pool = nullptr);

// Views of names in storage of their own, made without first zero-filling it
// (at 10^7 names that alone is 160 MB written by one thread).
class NameViews {
 public:
  explicit NameViews(std::size_t count)
      : views_(count > 0 ? std::allocator<std::string_view>().allocate(count) : nullptr),
        count_(count) {
    internal::AdviseLargePages(views_, count * sizeof(std::string_view));
  }
  ~NameViews() {
    if (views_ != nullptr) std::allocator<std::string_view>().deallocate(views_, count_);
  }
  NameViews(NameViews&& other) noexcept
      : views_(std::exchange(other.views_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  NameViews(const NameViews&) = delete;
  NameViews& operator=(const NameViews&) = delete;
  NameViews& operator=(NameViews&&) = delete;

  // Puts the view at `k`, which no view occupies yet.
  void Place(std::size_t k, std::string_view name) noexcept {
    ::new (views_ + k) std::string_view(name);
  }

  // Every view, once each has been placed.
  std::span<const std::string_view> View() const noexcept { return {views_, count_}; }
  operator std::span<const std::string_view>() const noexcept { return View(); }

 private:
  std::string_view* views_;
  std::size_t count_;
};

// The names of the input as views into its text. A separator at the very end
// of a file adds no empty name, and each file's last name ends where the file
// ends. With kLineEnd, LF followed by CR is two line ends. A long text is cut
// right after an LF (or NUL), where a name starts whatever came before, and
// read on up to `threads` threads, those of `pool` where given.
NameViews SplitNames(const InputText& input, Separator separator, unsigned threads = 1,
                     internal::WorkerPool* pool = nullptr);

// The number, from 1, of the name that holds byte `offset` of `text`.
std::size_t LineOf(std::string_view text, std::size_t offset, Separator separator);

// "FILE:LINE" of a name that is a view into the input's text, the line
// counted from 1 within its file (with kNul, the NUL-ended record).
std::string PlaceOf(const InputText& input, std::string_view name, Separator separator);

}  // namespace vesmarin::cli
