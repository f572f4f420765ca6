#include "system/file_attributes_posix.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace vesmarin::cli {
namespace {

// The flags a user may set (chattr), and those a new file takes from its
// folder, which a replacement file would have to have as well.
constexpr unsigned long kCarriedFlags =
    FS_FL_USER_MODIFIABLE | FS_NOCOW_FL | FS_DAX_FL | FS_PROJINHERIT_FL;

// The names of the extended attributes of `fd`, or false. A file system
// without them has none.
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;  // ERANGE: it grew meanwhile
  }
  for (std::size_t begin = 0; begin < list.size();) {
    const std::size_t end = list.find('\0', begin);
    names.emplace_back(list, begin, end - begin);
    begin = end == std::string::npos ? list.size() : end + 1;
  }
  return true;
}

// The value of the attribute `name` of `fd`, or false.
bool AttributeValue(int fd, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

bool CarryExtendedAttributes(int from, int to) {
  std::vector<std::string> wanted;
  std::vector<std::string> present;
  if (!AttributeNames(from, wanted) || !AttributeNames(to, present)) return false;
  for (const std::string& name : present) {
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
        ::fremovexattr(to, name.c_str()) != 0) {
      return false;
    }
  }
  std::string value;
  for (const std::string& name : wanted) {
    if (!AttributeValue(from, name, value) ||
        ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) {
      return false;
    }
  }
  return true;
}

// Whether both files have the same flags and project, where the file system
// keeps them.
bool SameFlags(int from, int to) {
  int fromFlags = 0;
  int toFlags = 0;
  if (::ioctl(from, FS_IOC_GETFLAGS, &fromFlags) == 0) {
    if (::ioctl(to, FS_IOC_GETFLAGS, &toFlags) != 0) return false;
    const auto carried = [](int flags) {
      return static_cast<unsigned long>(flags) & kCarriedFlags;
    };
    if (carried(fromFlags) != carried(toFlags)) return false;
  }
  fsxattr fromProject{};
  fsxattr toProject{};
  if (::ioctl(from, FS_IOC_FSGETXATTR, &fromProject) == 0) {
    if (::ioctl(to, FS_IOC_FSGETXATTR, &toProject) != 0) return false;
    if (fromProject.fsx_projid != toProject.fsx_projid) return false;
  }
  return true;
}

}  // namespace

bool CarryAttributes(int from, int to, const struct stat& status) {
  // The owner goes first: changing it clears the set-user-ID and
  // set-group-ID bits and a file capability, which come after.
  if (::fchown(to, status.st_uid, status.st_gid) != 0) return false;
  if (!CarryExtendedAttributes(from, to)) return false;
  // After the ACL, whose mask the group bits are: the two agree.
  if (::fchmod(to, status.st_mode & 07777) != 0) return false;
  if (!SameFlags(from, to)) return false;
  // The system may have cleared a bit silently (set-group-ID for a group
  // the user is not in).
  struct stat result {};
  return ::fstat(to, &result) == 0 && result.st_uid == status.st_uid &&
         result.st_gid == status.st_gid && (result.st_mode & 07777) == (status.st_mode & 07777);
}

bool SameMount(int folder, int fd) {
  struct statx folderStatus {};
  struct statx fileStatus {};
  if (::statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &folderStatus) != 0 ||
      ::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &fileStatus) != 0 ||
      (folderStatus.stx_mask & fileStatus.stx_mask & STATX_MNT_ID) == 0) {
    return true;
  }
  return folderStatus.stx_mnt_id == fileStatus.stx_mnt_id;
}

}  // namespace vesmarin::cli
