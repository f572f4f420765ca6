#include "external/run_files.h"

#include <cerrno>
#include <cstring>

#include "cli_errors.h"
#include "file_name_quoting.h"
#include "system/system_io.h"

namespace vesmarin::cli {
namespace {

// A temporary file that cannot be written or read back, in GNU sort's words:
// "write failed: FILE: reason", "read failed: FILE: reason".
[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  throw TemporaryFileError(std::string(what) + " failed: " + QuotedFileName(path) + ": " +
                           std::strerror(error));
}

void CloseFd(int& fd) {
  if (fd >= 0) system::Close(fd);
  fd = -1;
}

}  // namespace

Run RunFolders::NewRun() {
  Run run;
  run.folder = folders_[next_++ % folders_.size()];
  run.file.CreateIn(run.folder, "vesmarin-sort-", Removal::kBySystem);
  return run;
}

RunFileSink::RunFileSink(TemporaryFile& file, const std::string& folder,
                         const std::string& compress)
    : file_(file), folder_(folder) {
  fd_ = file_.Fd();
  if (!compress.empty()) fd_ = process_.Start(compress, false, file_.Fd());
}

RunFileSink::~RunFileSink() {
  if (fd_ != file_.Fd()) CloseFd(fd_);
}

void RunFileSink::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::int64_t written = system::WriteSome(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (fd_ != file_.Fd()) {
        // The compress program has gone: its status tells why. One that
        // exited with 0 without reading all ends the tool by SIGPIPE, as
        // GNU sort is ended.
        CloseFd(fd_);
        process_.Finish();
        if (error == EPIPE) EndByClosedPipe();
      }
      Fail("write", file_.Path(), error);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void RunFileSink::Close() {
  if (fd_ != file_.Fd()) {
    CloseFd(fd_);
    fd_ = file_.Fd();
    process_.Finish();
  }
  if (const int error = file_.Close(); error != 0) Fail("write", file_.Path(), error);
  fd_ = -1;
}

RunFileSource::RunFileSource(const TemporaryFile& file, const std::string& folder,
                             const std::string& compress, std::uint64_t offset)
    : folder_(folder), path_(file.Path()) {
  fd_ = file.OpenForReading();
  if (fd_ < 0) Fail("open", path_, errno);
  if (offset > 0 && !system::Seek(fd_, static_cast<std::int64_t>(offset))) {
    Fail("read", path_, errno);
  }
  if (!compress.empty()) {
    file_ = fd_;
    fd_ = -1;
    fd_ = process_.Start(compress, true, file_);
  }
}

RunFileSource::~RunFileSource() {
  CloseFd(fd_);
  CloseFd(file_);
}

std::size_t RunFileSource::Read(char* into, std::size_t size) {
  for (;;) {
    const std::int64_t got = system::ReadSome(fd_, into, size);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("read", path_, errno);
    }
    if (got == 0 && file_ >= 0) {
      // What the compress program gave is whole only when it exits with 0.
      CloseFd(fd_);
      process_.Finish();
    }
    return static_cast<std::size_t>(got);
  }
}

void RunFileSource::CutShort() {
  throw TemporaryFileError("a temporary file in " + folder_ + " was cut short");
}

}  // namespace vesmarin::cli
