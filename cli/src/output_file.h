// The file that -o names, written so that a failure leaves it as it was.
#pragma once

#include <string>

#include "temporary_files.h"

namespace vesmarin::cli {

// The output file named by -o, opened once the sort has succeeded (so that it
// may also be an input). A regular file, or one that does not exist yet, is
// written through a temporary file in its own folder that Commit renames over
// it: the old content stays until the new one is complete. The temporary file
// takes the old file's mode (and, where the process may, its owner and
// group); a new file gets 0666 less the umask. A symbolic link, or a chain of
// them, has its final target replaced and stays a link; a dangling link gets
// the file it names. Anything else (a device such as /dev/null, a FIFO, a
// terminal) is opened and written in place and is never renamed over. On
// Windows the rename is MoveFileExW's, and the new file takes the folder's
// default permissions; devices (NUL, CON), pipes and consoles are written in
// place.
class OutputFile {
 public:
  // Opens `path` for writing. Throws OutputError ("PATH: reason") when its
  // folder does not exist or cannot be written, when it is a folder, or when
  // it cannot be opened.
  explicit OutputFile(const std::string& path);
  // Without a Commit the temporary file is removed and the target left
  // untouched; a file written in place is closed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where the names are written (WriteAll, WriteNames).
  int Fd() const noexcept { return fd_; }

  // Flushes the written bytes to the disk (for a file written through a
  // temporary one), closes the file and renames the temporary file over the
  // target. Throws OutputError ("PATH: reason") on failure, the target then
  // being as it was and the temporary file removed.
  void Commit();

 private:
  std::string path_;       // as the user named it, for messages
  std::string target_;     // the file replaced: `path_` with its links followed
  std::string temporary_;  // empty when the target is written in place
  int fd_ = -1;
  TemporaryFile temporaryFile_;  // the temporary file, where the system's layer uses one
};

}  // namespace vesmarin::cli
