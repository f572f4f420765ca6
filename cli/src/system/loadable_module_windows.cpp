/*
 * Builds a module's path from the running executable's folder, or from the fallback when that is
 * unknown, checks that it exists, loads it and looks up one symbol. Each of the last three steps
 * throws on failure, so a returned address is never null. The module is not freed here, since the
 * address points into it.
 */
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/loadable_module.h"
#include "system/windows_text.h"
#include "vesmarin/exceptions.h"

namespace vesmarin::cli::system {
namespace {

[[noreturn]] void Fail(const std::string& path, DWORD error) {
  throw Exception("cannot load the collation module: " + path + ": " +
                  std::strerror(ErrnoOf(error)));
}

// The folder of the running executable, ending with a backslash.
std::wstring ExecutableFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return {};
    // A name cut short returns the full buffer size, so only a smaller result is whole; otherwise
    // the buffer doubles, 260 to 520 and so on.
    if (size < path.size()) {
      const std::wstring whole(path.data(), size);
      return whole.substr(0, whole.find_last_of(L"\\/") + 1);
    }
    path.resize(2 * path.size());
  }
}

}  // namespace

void* ModuleSymbol(const std::string& folder, const std::string& fallback, const std::string& file,
                   const char* symbol) {
  std::wstring path = ExecutableFolder();
  path = (path.empty() ? Widen(fallback) : path + Widen(folder)) + L"\\" + Widen(file);
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  // Its full form, "..\" resolved, names it in messages and for the loader.
  std::vector<wchar_t> full(32768);
  const DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // On failure, or when the buffer is too small, the unresolved path stays in use.
  if (length > 0 && length < full.size()) path.assign(full.data(), length);
  const std::string shown = Narrow(path);
  // `shown` is made beforehand so that no other call overwrites the error before GetLastError
  // reads it.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) Fail(shown, GetLastError());
  // The module's own folder, then the system's, for what it needs.
  HMODULE module = LoadLibraryExW(
      path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) Fail(shown, GetLastError());
  FARPROC address = GetProcAddress(module, symbol);
  if (address == nullptr) Fail(shown, GetLastError());
  return reinterpret_cast<void*>(address);
}

}  // namespace vesmarin::cli::system
