#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "system/loadable_module.h"
#include "vesmarin/exceptions.h"

namespace vesmarin::cli::system {
namespace {

[[noreturn]] void Fail(const std::string& reason) {
  throw Exception("cannot load the collation module: " + reason);
}

// The folder of the running executable, with its links followed; "" when
// /proc does not tell.
std::string ExecutableFolder() {
  std::string path(PATH_MAX, '\0');
  const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
  if (size <= 0 || static_cast<std::size_t>(size) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(size));
  return path.substr(0, path.find_last_of('/') + 1);
}

}  // namespace

void* ModuleSymbol(const std::string& folder, const std::string& fallback, const std::string& file,
                   const char* symbol) {
  const std::string executable = ExecutableFolder();
  const std::string path = (executable.empty() ? fallback : executable + folder) + '/' + file;
  // A missing file says so plainly; dlerror's words are for the rest.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) Fail(path + ": " + std::strerror(errno));
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = ::dlerror();
    Fail(reason != nullptr ? reason : path);
  }
  void* address = ::dlsym(module, symbol);
  if (address == nullptr) Fail(path + ": no " + symbol);
  return address;
}

}  // namespace vesmarin::cli::system
