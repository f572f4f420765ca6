// The file that -o names, written so that it stays the same file to its
// readers and a failure leaves it as it was.
#pragma once

#include <string>

#include "system/temporary_files.h"

namespace vesmarin::cli {

// The output file named by -o, opened once the sort has succeeded (so that it
// may also be an input). Three ways of writing it:
// - Replaced: a file that does not exist yet, or a regular file of one link
//   whose every attribute the process can give a new file (owner and group,
//   mode, extended attributes and so ACLs, flags) in a folder that lets it be
//   renamed over, is written through a temporary file in its folder that
//   Commit renames over it: a kill or a crash leaves the old content or the
//   new, and the signals that the tool catches remove the temporary file. A new file gets 0666 less
//   the umask (and the folder's default ACL).
// - Rewritten in place: any other regular file (more than one link, another
//   user's file, an attribute that cannot be carried over, a sticky or
//   read-only folder, a file mounted over another, a path through
//   /proc/self/fd such as /dev/stdout) keeps its inode: the output goes to an
//   unnamed temporary file first, and Commit copies it over the file's old
//   content. Only that copy can be cut short.
// - Written where it is: a device, FIFO, terminal or socket, as the path
//   opens it (a socket is connected to).
// A symbolic link, or a chain of them, has its final target written and stays
// a link; a dangling link gets the file it names. On Windows a file is
// replaced with ReplaceFileW, which keeps its ACL and attributes, and one of
// several links is rewritten in place; devices (NUL, CON), pipes and consoles
// are written where they are.
class OutputFile {
 public:
  // Opens `path` for writing. Throws OutputError ("PATH: reason") when its
  // folder does not exist or cannot be written for a new file, when it is a
  // folder, or when it cannot be opened for writing.
  explicit OutputFile(const std::string& path);
  // Without a Commit the temporary file is removed and the target left
  // untouched.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where the names are written (WriteAll, WriteNames).
  int Fd() const noexcept { return fd_; }

  // Puts the written bytes in place: renames the temporary file over the
  // target once it is on the disk, or copies it over the target's content,
  // or closes the file written where it is. Throws OutputError ("PATH:
  // reason") on failure; a replaced target is then as it was and the
  // temporary file is gone.
  void Commit();

 private:
  enum class Way { kReplace, kInPlace, kWhereItIs };

  void Replace();
  void CopyInPlace();

  std::string path_;         // as the user named it, for messages
  std::string target_;       // the file replaced: `path_` with its links followed
  TemporaryFile temporary_;  // the named temporary file of a replacement, one of the tool's
  Way way_ = Way::kReplace;
  int fd_ = -1;        // where the names go
  int targetFd_ = -1;  // the existing target, open for writing
};

}  // namespace vesmarin::cli
