// The tool's input path: the bytes of the files named, in one buffer, and a
// view of every name in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text_buffer.h"

namespace vesmarin::cli {

// Appends the bytes of `path` to `text` ("-" is standard input) up to its end
// or its first NUL, where reading stops. Returns true when a NUL stopped it;
// the NUL is not kept. Throws InputError "PATH: reason" when the file cannot
// be opened or read.
bool AppendInput(const std::string& path, TextBuffer& text);

// Reads the files one after another into `text` as one name list text (no
// file at all reads standard input). A NUL ends the text there, and a last
// line without a line end runs on into the next file, as with `cat`.
void ReadInputs(const std::vector<std::string>& paths, TextBuffer& text);

// The names of a name list text as views into it: CR LF, a lone CR and a lone
// LF end a line, NUL ends the text, and a line end at the very end adds no
// empty name, as TStringList::SetText reads it. A long text is cut right
// after an LF, where a line starts whatever came before, and read on up to
// `threads` threads.
std::vector<std::string_view> SplitNames(std::string_view text, unsigned threads = 1);

}  // namespace vesmarin::cli
