// Modules (shared objects, DLLs) that the tool opens while it runs, found
// relative to its own executable, so that the build tree and every install
// prefix find theirs with nothing set in the environment.
#pragma once

#include <string>

namespace vesmarin::cli::system {

// The address of `symbol` in the module `file` of the folder `folder`, named
// relative to the folder of the running executable ("../lib/vesmarin"), or
// of `fallback` (an absolute folder) where the system cannot tell where the
// executable is. The module is opened once and stays open to the end.
// Throws Exception ("cannot load the collation module: PATH: reason") when
// it cannot be opened or lacks `symbol`.
void* ModuleSymbol(const std::string& folder, const std::string& fallback, const std::string& file,
                   const char* symbol);

}  // namespace vesmarin::cli::system
