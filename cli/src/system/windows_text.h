// UTF-8 and UTF-16 text, and Windows' error codes as errno values: what the
// Windows build of the tool needs to meet the system's wide-character calls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vesmarin::cli::system {

// `text` in UTF-16 (a path); ill-formed UTF-8 becomes U+FFFD, as in the
// collation's reading of names. Throws std::bad_alloc when out of memory.
std::wstring Widen(std::string_view text);

// `text` in UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view text);

// The errno value whose message says what `error` (GetLastError) says: EACCES
// for ERROR_ACCESS_DENIED, ENOENT for ERROR_FILE_NOT_FOUND, and so on; EIO for
// a code with no such value.
int ErrnoOf(DWORD error);

}  // namespace vesmarin::cli::system
