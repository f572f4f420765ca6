/*
 * Reads the whole list into memory, cuts it at the NUL bytes and refuses it if any name is
 * unusable. ResolveInputs starts this and puts the names in place of options.files. Only then does
 * it count the files, so that names from a list meet the same limit under --check as operands do.
 */
#include "files0_from.h"

#include <cerrno>
#include <cstring>

#include "cli_errors.h"
#include "file_name_quoting.h"
#include "system/system_io.h"
#include "vesmarin/quoted_value.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kReadSize = 1 << 16;

// Every byte of `list`.
std::string ReadAllOf(const std::string& list) {
  const system::ReadableFile file(list);
  if (!file.IsOpen()) {
    throw InputError("open failed: " + QuotedFileName(list) + ": " + std::strerror(errno));
  }
  std::string bytes;
  for (;;) {
    const std::size_t size = bytes.size();
    bytes.resize(size + kReadSize);
    const std::int64_t got = system::ReadSome(file.Fd(), bytes.data() + size, kReadSize);
    // The size is put back before the retry, or the zero bytes just added would stay in the list
    // and read as empty names.
    if (got < 0 && errno == EINTR) {
      bytes.resize(size);
      continue;
    }
    if (got < 0) {
      // GNU sort gives no reason here.
      throw InputError("cannot read file names from " + QuotedFileName(list, Quoting::kAlways));
    }
    bytes.resize(size + static_cast<std::size_t>(got));
    if (got == 0) return bytes;
  }
}

}  // namespace

std::vector<std::string> ReadFileList(const std::string& list) {
  const std::string bytes = ReadAllOf(list);
  std::vector<std::string> names;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) end = bytes.size();
    names.push_back(bytes.substr(at, end - at));
    // Steps past the NUL. For "a\0b" the ends are 1 and 3 (the size), and 4 then stops the loop. A
    // final NUL adds no name, while "a\0\0b" gives an empty second one, refused below.
    at = end + 1;
  }
  if (names.empty()) {
    throw InputError("no input from " + QuotedFileName(list, Quoting::kAlways));
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] == "-") {
      throw InputError("when reading file names from stdin, no file name of " +
                       QuotedFileName(names[k], Quoting::kAlways) + " allowed");
    }
    if (names[k].empty()) {
      throw InputError(QuotedFileName(list) + ":" + std::to_string(k + 1) +
                       ": invalid zero-length file name");
    }
  }
  return names;
}

void ResolveInputs(Options& options) {
  if (options.filesFrom) options.files = ReadFileList(*options.filesFrom);
  if (options.check != Check::kNone && options.files.size() > 1) {
    throw UsageError("extra operand " + QuotedValue(options.files[1], options.files[1].size()) +
                     " not allowed with -" + (options.check == Check::kQuiet ? "C" : "c"));
  }
}

}  // namespace vesmarin::cli
