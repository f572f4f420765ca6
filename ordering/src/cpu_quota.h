// The CPU quota of the process's cgroup, read from the text of the files
// that hold it: which cgroup the process is in (/proc/self/cgroup), where
// its hierarchy is mounted (/proc/self/mountinfo), and the quota files of
// cgroup v2 (cpu.max) and v1 (cpu.cfs_quota_us, cpu.cfs_period_us). Pure
// functions of the text, so that any content can be tested; cores.cpp reads
// the files. Text that is not in the kernel's form bounds nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesmarin::detail {

// The cores `quota` microseconds of CPU time every `period` microseconds
// keep busy, rounded up; none for a zero quota or period.
std::optional<unsigned> CoresOfQuota(std::uint64_t quota, std::uint64_t period);

// The cores a cgroup v2 cpu.max allows: "QUOTA PERIOD" gives
// CoresOfQuota(QUOTA, PERIOD); "max PERIOD" (no quota) and any other text
// none.
std::optional<unsigned> CoresOfCpuMax(std::string_view cpuMax);

// The cores cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us allow: none
// for a quota of -1 (no quota) or text that is not a number.
std::optional<unsigned> CoresOfCfsQuota(std::string_view quota, std::string_view period);

// The process's cgroups as /proc/self/cgroup lists them: the path in the
// v2 hierarchy ("0::PATH") and in the v1 hierarchy of the cpu controller
// ("ID:CONTROLLERS:PATH", CONTROLLERS a list holding "cpu").
struct ProcessCgroups {
  std::optional<std::string> unified;
  std::optional<std::string> cpu;
};
ProcessCgroups CgroupsOf(std::string_view procSelfCgroup);

// A hierarchy's mount: the folder of the hierarchy mounted (its root) and
// where.
struct CgroupMount {
  std::string root;
  std::string point;
};

// The mount of the v2 hierarchy (file system cgroup2) or, with `unified`
// false, of the v1 hierarchy of the cpu controller (file system cgroup, the
// option "cpu" among its options), from /proc/self/mountinfo; the first one
// listed.
std::optional<CgroupMount> CgroupMountOf(std::string_view mountInfo, bool unified);

// The folder of `cgroup` (a path in the hierarchy) under `mount`; none when
// the cgroup lies outside the mount's root.
std::optional<std::string> CgroupFolder(const CgroupMount& mount, std::string_view cgroup);

}  // namespace vesmarin::detail
