/*
 * Converts text between UTF-8 and UTF-16 and translates Windows error codes to errno values,
 * letting callers keep narrow strings and errno handling around wide-character calls. Each
 * conversion sizes its buffer first, by an upper bound in one direction and a measuring call in
 * the other. A failed measurement in Narrow surfaces as std::bad_alloc.
 */
#include "system/windows_text.h"

#include <cerrno>
#include <climits>
#include <new>
#include <string>

#include "utf8_to_utf16.h"

namespace vesmarin::cli::system {
namespace {

// The length of a text handed to the conversions, which count in int.
int CheckedLength(std::size_t size) {
  if (size > INT_MAX) throw std::bad_alloc();
  return static_cast<int>(size);
}

}  // namespace

std::wstring Widen(std::string_view text) {
  // The library's converter, so that a path reads as the names do.
  std::u16string wide(text.size(), u'\0');
  // One unit per byte is enough room: a 3-byte '€' takes one unit and a 4-byte character two. The
  // returned count trims the rest.
  wide.resize(detail::Utf8ToUtf16(text, wide.data()));
  return {wide.begin(), wide.end()};
}

std::string Narrow(std::wstring_view text) {
  // WideCharToMultiByte fails on a length of 0, which would otherwise end in the bad_alloc below.
  if (text.empty()) return {};
  const int length = CheckedLength(text.size());
  // Measures only, as no buffer is given; "é€" needs 5 bytes.
  const int needed =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) throw std::bad_alloc();
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
  return narrow;
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

}  // namespace vesmarin::cli::system
