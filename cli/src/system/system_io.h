// The few calls on the operating system that the tool's input and output
// make, on POSIX systems and on Windows. Paths are UTF-8 on both; failures
// return -1 (or false) with the reason in errno, as the POSIX calls do, so
// that every message reads the same on both systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vesmarin::cli::system {

// The standard streams' descriptors.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

// Readies the standard streams for bytes: on Windows they are switched to
// binary mode, so that no CR is added or taken away and a ^Z ends nothing.
void PrepareStandardStreams();

// A file open for reading, closed when it goes; standard input for "-", which
// is left open.
class ReadableFile {
 public:
  // Opens `path`; false from IsOpen() and errno set when that fails.
  explicit ReadableFile(const std::string& path);
  ~ReadableFile();
  ReadableFile(const ReadableFile&) = delete;
  ReadableFile& operator=(const ReadableFile&) = delete;

  bool IsOpen() const noexcept { return fd_ >= 0; }
  int Fd() const noexcept { return fd_; }

 private:
  int fd_ = -1;
#ifdef _WIN32
  void* stream_ = nullptr;  // the C stream that owns `fd_`
#endif
};

// 0 when this process may read `path`, else the reason (an errno value).
// Nothing is opened: a FIFO is not waited on.
int ReadAccess(const std::string& path);

// 0 when this process may write `path`, or make it in its folder, else the
// reason (an errno value; EISDIR for a folder). Nothing is opened, made or
// changed.
int WriteAccess(const std::string& path);

// Reads up to `size` bytes from where `fd` stands: the count, 0 at the end,
// -1 on failure (EINTR included).
std::int64_t ReadSome(int fd, char* into, std::size_t size);

// Reads up to `size` bytes from `offset`, leaving the file's position to be
// set again by Seek; safe from several threads at once on one regular file.
std::int64_t ReadAt(int fd, char* into, std::size_t size, std::int64_t offset);

// Writes up to `size` bytes: the count written, or -1.
std::int64_t WriteSome(int fd, const char* bytes, std::size_t size);

// The position of `fd` and the size of the regular file it reads, or false
// when it reads something else (a pipe, a terminal, a device), `position`
// and `size` then left as they were.
bool RegularFileExtent(int fd, std::int64_t& position, std::int64_t& size);

// Moves the position of `fd` to `offset`; false on failure.
bool Seek(int fd, std::int64_t offset);

// A pipe whose ends no child process inherits unless it is handed them:
// false on failure.
bool OpenPipe(int& read, int& write);

// Closes `fd`: 0, or the errno value of a failed close.
int Close(int fd);

#ifdef _WIN32
// The command line that wmain receives in UTF-16, in UTF-8.
std::vector<std::string> Utf8Arguments(std::span<wchar_t* const> arguments);
#endif

}  // namespace vesmarin::cli::system
