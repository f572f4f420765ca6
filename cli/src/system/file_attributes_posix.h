// What makes a file the same file to its readers, apart from its content and
// its place: owner, group, mode, extended attributes (POSIX ACLs among them)
// and the file system's flags.
#pragma once

#include <sys/stat.h>

namespace vesmarin::cli {

// Gives the file open at `to` everything of the file open at `from`, whose
// status is `status`: owner and group, mode, every extended attribute (and
// none more: one inherited from a folder's default ACL goes), and checks that
// the file system's flags and project agree. False as soon as one of them
// cannot be carried over (another user's file, an attribute the process may
// not read or set, a flag it may not set, a mode bit the system clears);
// `to` is then part-way and is only fit to be thrown away.
bool CarryAttributes(int from, int to, const struct stat& status);

// Whether `folder` and the file `fd` lie on the same mount: a file bind
// mounted over another cannot be renamed over. True when the system cannot
// tell.
bool SameMount(int folder, int fd);

}  // namespace vesmarin::cli
