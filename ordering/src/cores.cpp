// The cores the process may use: its affinity, then its cgroup's CPU quota
// (cpu_quota.h reads the files' text).
#include "vesmarin/cores.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <memory>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "cpu_quota.h"
#endif
#ifdef __linux__
#include <sched.h>
#endif

namespace vesmarin {
namespace {

// The cores the process's affinity lets it run on; none when it cannot be
// read.
std::optional<unsigned> AffinityCores() {
#ifdef _WIN32
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // The mask covers the process's processor group, which is all a process
  // runs on unless it asks for more.
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  }
#elif defined(__linux__)
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof(cores), &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
#endif
  return std::nullopt;
}

#ifndef _WIN32
// The whole of a file, or none when it cannot be read.
std::optional<std::string> FileText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::unique_ptr<const int, void (*)(const int*)> closer(&fd,
                                                                [](const int* f) { ::close(*f); });
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// The smallest bound `bound(folder)` gives for `cgroup`'s folder in the
// hierarchy `mount` and each folder above it up to the mount's: a parent's
// quota holds for all its children.
template <class Bound>
std::optional<unsigned> SmallestUp(const std::optional<detail::CgroupMount>& mount,
                                   const std::optional<std::string>& cgroup, Bound bound) {
  if (!mount || !cgroup) return std::nullopt;
  std::optional<std::string> folder = detail::CgroupFolder(*mount, *cgroup);
  std::optional<unsigned> smallest;
  while (folder) {
    const std::optional<unsigned> cores = bound(*folder);
    if (cores && (!smallest || *cores < *smallest)) smallest = cores;
    const std::size_t slash = folder->rfind('/');
    if (folder->size() <= mount->point.size() || slash == std::string::npos) break;
    folder->resize(std::max(slash, mount->point.size()));
  }
  return smallest;
}

// The cores the cgroups' CPU quotas allow, v2's and v1's; none without a
// quota.
std::optional<unsigned> QuotaCores() {
  const std::optional<std::string> cgroupText = FileText("/proc/self/cgroup");
  const std::optional<std::string> mountText = FileText("/proc/self/mountinfo");
  if (!cgroupText || !mountText) return std::nullopt;
  const detail::ProcessCgroups cgroups = detail::CgroupsOf(*cgroupText);
  const std::optional<unsigned> unified =
      SmallestUp(detail::CgroupMountOf(*mountText, true), cgroups.unified,
                 [](const std::string& folder) -> std::optional<unsigned> {
                   const std::optional<std::string> cpuMax = FileText(folder + "/cpu.max");
                   return cpuMax ? detail::CoresOfCpuMax(*cpuMax) : std::nullopt;
                 });
  const std::optional<unsigned> v1 = SmallestUp(
      detail::CgroupMountOf(*mountText, false), cgroups.cpu,
      [](const std::string& folder) -> std::optional<unsigned> {
        const std::optional<std::string> quota = FileText(folder + "/cpu.cfs_quota_us");
        const std::optional<std::string> period = FileText(folder + "/cpu.cfs_period_us");
        return quota && period ? detail::CoresOfCfsQuota(*quota, *period) : std::nullopt;
      });
  if (unified && v1) return std::min(*unified, *v1);
  return unified ? unified : v1;
}
#endif

}  // namespace

unsigned AvailableCores() {
  std::optional<unsigned> cores = AffinityCores();
  if (!cores) {
    const unsigned all = std::thread::hardware_concurrency();
    if (all > 0) cores = all;
  }
#ifndef _WIN32
  const std::optional<unsigned> quota = QuotaCores();
  if (quota && (!cores || *quota < *cores)) cores = quota;
#endif
  return std::max(cores.value_or(1), 1u);
}

}  // namespace vesmarin
