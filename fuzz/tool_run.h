// vesmarin-sort run in the fuzz target's own process: the command line parsed
// as the tool parses it and the stages its main function runs (the whole
// input in memory, in chunks with --check, or through runs in temporary
// files), the errors caught as it catches them. The files live in a folder
// of the process's own, removed when the process ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vesmarin::fuzz {

struct ToolRun {
  int status = 0;       // the tool's exit status
  std::string output;   // what it wrote to -o
  std::string message;  // the error it reported, or nothing
};

// The folder of this process's files, made on first use under $TMPDIR (or
// /tmp) and removed with all it holds when the process exits.
const std::string& ScratchFolder();

// Writes `bytes` to the file `name` in the scratch folder; returns its path.
std::string ScratchFile(const std::string& name, std::string_view bytes);

// Runs the tool on `arguments` (no program name). With `output`, "-o FILE"
// comes first and the file's bytes are returned, the file removed after.
// Temporary files go to the scratch folder unless the arguments name one.
ToolRun RunTool(const std::vector<std::string>& arguments, bool output = true);

}  // namespace vesmarin::fuzz
