// The core count: the cgroup files' text read as the kernel writes it, and
// as it may be found (no quota, malformed, zero), and the count of this
// process against its affinity.
#include "vesmarin/cores.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "cpu_quota.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace vesmarin::detail {
namespace {

// One row of the table: the text of a quota and a period, and the cores expected. An empty
// optional means the text sets no usable limit, which the rows keep apart from any number of
// cores.
struct CpuMaxCase {
  const char* text;
  std::optional<unsigned> cores;
};

// The quota is divided by the period and rounded up, so a positive quota smaller than its period
// still gives one core: 1000 / 100000 becomes 1, not 0. The rows also fix the grammar: two decimal
// numbers with exactly one space between them, the final newline optional, and no sign, fraction
// or third field.
TEST(CpuQuotaTest, ReadsCpuMax) {
  const CpuMaxCase cases[] = {
      {"max 100000\n", std::nullopt},  // no quota
      {"200000 100000\n", 2},
      {"150000 100000\n", 2},  // a core and a half: rounded up
      {"50000 100000\n", 1},
      {"1000 100000\n", 1},
      {"100000 100000", 1},
      {"1600000 100000\n", 16},
      {"18446744073709551615 1\n", 4294967295u},  // held within unsigned
      {"0 100000\n", std::nullopt},
      {"100000 0\n", std::nullopt},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"100000\n", std::nullopt},
      {"100000 100000 1\n", std::nullopt},
      {"100000  100000\n", std::nullopt},
      {"-100000 100000\n", std::nullopt},
      {"1.5 1\n", std::nullopt},
      {"max\n", std::nullopt},
      {"100000 max\n", std::nullopt},
      {"abc 100000\n", std::nullopt},
      {"18446744073709551616 100000\n", std::nullopt},  // beyond 64 bits
  };
  for (const CpuMaxCase& c : cases) {
    // The text is streamed into the message because all rows share this line, and a failed EXPECT
    // goes on to the next row.
    EXPECT_EQ(CoresOfCpuMax(c.text), c.cores) << '"' << c.text << '"';
  }
}

struct CfsCase {
  const char* quota;
  const char* period;
  std::optional<unsigned> cores;
};

// Here quota and period come as two separate texts, each with an optional newline. The division
// rounds up as for the single text: 250000 / 100000 is 2.5 and gives 3. No quota (-1), zero and
// malformed input all end in the same empty result, so a caller can't tell them apart.
TEST(CpuQuotaTest, ReadsCfsQuota) {
  const CfsCase cases[] = {
      {"-1\n", "100000\n", std::nullopt},  // no quota
      {"250000\n", "100000\n", 3},
      {"100000\n", "100000\n", 1},
      {"50000", "100000", 1},
      {"0\n", "100000\n", std::nullopt},
      {"100000\n", "0\n", std::nullopt},
      {"-2\n", "100000\n", std::nullopt},
      {"\n", "100000\n", std::nullopt},
      {"100000\n", "\n", std::nullopt},
      {"1e5\n", "100000\n", std::nullopt},
      {"100000\n", "-100000\n", std::nullopt},
  };
  for (const CfsCase& c : cases) {
    EXPECT_EQ(CoresOfCfsQuota(c.quota, c.period), c.cores)
        << '"' << c.quota << "\" \"" << c.period << '"';
  }
}

// The two paths are independent: either, both or neither may be found in one text.
struct CgroupCase {
  const char* text;
  std::optional<std::string> unified;
  std::optional<std::string> cpu;
};

// A line splits at its first two colons only, so a path keeps its own colons, as "/with:colon"
// does. The controller must match a whole item of the comma list: "cpu,cpuacct" counts, "cpuset"
// doesn't. A line without a path, or whose path doesn't start with a slash, is passed over.
TEST(CpuQuotaTest, FindsTheProcessCgroups) {
  const CgroupCase cases[] = {
      {"0::/user.slice/session-2.scope\n", "/user.slice/session-2.scope", std::nullopt},
      {"0::/\n", "/", std::nullopt},
      {"12:cpu,cpuacct:/docker/abc\n11:cpuset:/docker/abc\n0::/\n", "/", "/docker/abc"},
      {"3:cpuset:/x\n2:cpuacct:/y\n1:cpu:/z\n", std::nullopt, "/z"},  // cpu alone, not cpuacct
      {"5:name=systemd:/a:b\n4:cpu:/with:colon\n", std::nullopt, "/with:colon"},
      {"0::/a\n0::/b\n", "/a", std::nullopt},  // the first listed
      {"garbage\n1:cpu\n0::relative\n", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const CgroupCase& c : cases) {
    const ProcessCgroups found = CgroupsOf(c.text);
    EXPECT_EQ(found.unified, c.unified) << c.text;
    EXPECT_EQ(found.cpu, c.cpu) << c.text;
  }
}

// The root and point of a row must be both set or both empty, as the loop reads the point once it
// has seen a root.
struct MountCase {
  const char* text;
  bool unified;
  std::optional<std::string> root;
  std::optional<std::string> point;
};

// The number of fields before the lone "-" varies (some lines have "shared:10", others nothing),
// so the file system type has to be found from that separator. For the cpu hierarchy the options
// after it decide, again by whole item. The kernel writes a space in a path as \040, which must
// come back as a space.
TEST(CpuQuotaTest, FindsTheHierarchyMount) {
  const char* const hybrid =
      "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "30 25 0:26 / /sys/fs/cgroup/unified rw,nosuid shared:10 - cgroup2 cgroup2 rw\n"
      "31 25 0:27 / /sys/fs/cgroup/cpuset rw shared:11 - cgroup cgroup rw,cpuset\n"
      "32 25 0:28 /docker/abc /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n";
  const MountCase cases[] = {
      {hybrid, true, "/", "/sys/fs/cgroup/unified"},
      {hybrid, false, "/docker/abc", "/sys/fs/cgroup/cpu,cpuacct"},
      {"29 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n", true, "/",
       "/sys/fs/cgroup"},
      {"29 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n", false, std::nullopt,
       std::nullopt},
      {"40 23 0:30 / /mnt/cgroup\\040two rw - cgroup2 none rw\n", true, "/", "/mnt/cgroup two"},
      {"31 25 0:27 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n", false, std::nullopt,
       std::nullopt},
      {"29 23 0:26 / /sys/fs/cgroup rw - cgroup2\n", true, std::nullopt, std::nullopt},  // cut
      {"", true, std::nullopt, std::nullopt},
  };
  for (const MountCase& c : cases) {
    const std::optional<CgroupMount> found = CgroupMountOf(c.text, c.unified);
    EXPECT_EQ(found.has_value(), c.root.has_value()) << c.text;
    // Guards both dereferences; a mismatch in presence has already been reported by the line
    // above.
    if (found && c.root) {
      EXPECT_EQ(found->root, *c.root) << c.text;
      EXPECT_EQ(found->point, *c.point) << c.text;
    }
  }
}

struct FolderCase {
  CgroupMount mount;
  const char* cgroup;
  std::optional<std::string> folder;
};

// The mount's root is taken off the front of the cgroup path and the rest is put after the mount
// point: "/docker/abc/x" under root "/docker/abc" leaves "/x". The root must end at a path
// component, which is why "/docker/abcd" has no folder there.
TEST(CpuQuotaTest, PlacesTheCgroupUnderItsMount) {
  const FolderCase cases[] = {
      {{"/", "/sys/fs/cgroup"}, "/", "/sys/fs/cgroup"},
      {{"/", "/sys/fs/cgroup"}, "/user.slice/a.scope", "/sys/fs/cgroup/user.slice/a.scope"},
      {{"/docker/abc", "/sys/fs/cgroup/cpu"}, "/docker/abc", "/sys/fs/cgroup/cpu"},
      {{"/docker/abc", "/sys/fs/cgroup/cpu"}, "/docker/abc/x", "/sys/fs/cgroup/cpu/x"},
      {{"/docker/abc", "/sys/fs/cgroup/cpu"}, "/docker/abcd", std::nullopt},
      {{"/docker/abc", "/sys/fs/cgroup/cpu"}, "/other", std::nullopt},
      {{"/", "/sys/fs/cgroup"}, "/../outside", std::nullopt},  // beyond a cgroup namespace
  };
  for (const FolderCase& c : cases) {
    EXPECT_EQ(CgroupFolder(c.mount, c.cgroup), c.folder) << c.cgroup;
  }
}

TEST(AvailableCoresTest, AtLeastOneAndWithinTheAffinity) {
  const unsigned cores = AvailableCores();
  EXPECT_GE(cores, 1u);
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process id 0 means the calling thread. This is an ASSERT because the set says nothing if the
  // call fails.
  ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  // An upper bound, not an equality: the count may be lower than the affinity allows.
  EXPECT_LE(cores, static_cast<unsigned>(CPU_COUNT(&set)));
#endif
}

}  // namespace
}  // namespace vesmarin::detail
