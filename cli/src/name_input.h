// The tool's input path: the bytes of the files named, in one buffer, and a
// view of every name in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text_buffer.h"

namespace vesmarin::cli {

// What ends a name: CR LF, a lone CR or a lone LF, or (with -z) a NUL.
enum class Separator { kLineEnd, kNul };

// Where one input file's bytes lie in the text.
struct InputFile {
  std::string name;  // as named on the command line, "-" for standard input
  std::size_t begin;
  std::size_t end;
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
// to `threads` threads.
bool AppendInput(const std::string& path, TextBuffer& text, Separator separator,
                 unsigned threads = 1);

// Reads the files one after another into `input` (no file at all reads
// standard input). With kLineEnd a NUL byte is an error, InputError
// "FILE:LINE: a NUL byte in a name (use -z for NUL-separated names)".
void ReadInputs(const std::vector<std::string>& paths, Separator separator, InputText& input,
                unsigned threads = 1);

// The names of the input as views into its text. A separator at the very end
// of a file adds no empty name, and each file's last name ends where the file
// ends. With kLineEnd, LF followed by CR is two line ends. A long text is cut
// right after an LF (or NUL), where a name starts whatever came before, and
// read on up to `threads` threads.
std::vector<std::string_view> SplitNames(const InputText& input, Separator separator,
                                         unsigned threads = 1);

// "FILE:LINE" of a name that is a view into the input's text, the line
// counted from 1 within its file (with kNul, the NUL-ended record).
std::string PlaceOf(const InputText& input, std::string_view name, Separator separator);

}  // namespace vesmarin::cli
