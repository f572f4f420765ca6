// The tool's input path: the bytes of the files named, as one name list text,
// and the string list filled from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesmarin {
class TStringList;
}

namespace vesmarin::cli {

// Appends every byte of `path` to `text`; "-" is standard input. Throws
// InputError "PATH: reason" when it cannot be opened or read.
void AppendInput(const std::string& path, std::string& text);

// The files one after another as one text: a NUL in one file ends the text
// there, and a last line without a line end runs on into the next file, as
// with `cat`. No file at all reads standard input.
std::string ReadInputs(const std::vector<std::string>& paths);

// Fills `list` from `text` exactly as TStringList::SetText does (CR LF, a lone
// CR and a lone LF end a line, NUL ends the text, a line end at the very end
// adds no empty name), in one update bracket. A long text is cut right after
// an LF into up to `threads` slices, since a line starts there whatever came
// before; each slice is read by SetText on its own thread.
void FillNameList(std::string_view text, TStringList& list, unsigned threads = 1);

}  // namespace vesmarin::cli
