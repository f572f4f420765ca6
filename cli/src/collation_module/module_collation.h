// The collation functions of vesmarin-sort: the library's (vesmarin/
// collation.h), reached through the collation module, which holds ICU's part
// of the tool (the system's collation on Windows). The module is opened on
// the first call, only for the collation order or a locale, and stays open;
// the natural order never opens it. It is looked for at the same place
// relative to the tool's executable in the build tree and wherever the tool
// is installed (lib/<multiarch>/vesmarin beside bin/), so that nothing in the
// environment chooses the code the tool loads.
#pragma once

#include <memory>
#include <string>

#include "vesmarin/collation.h"

namespace vesmarin::cli {

// Each throws Exception when the module cannot be opened ("cannot load the
// collation module: PATH: reason") or is another build's, and std::bad_alloc
// when it runs out of memory.
bool ModuleHasCollation(const std::string& locale);
std::string ModuleUserCollationLocale();
std::string ModuleUserCodeSet();
// MakeCollation's collation, made in the module; its calls go there too.
std::unique_ptr<Collation> ModuleMakeCollation(const std::string& locale, bool caseSensitive,
                                               const std::string& codeSet);

}  // namespace vesmarin::cli
