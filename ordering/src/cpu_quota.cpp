/*
 * Turns the text of the kernel's cgroup files into a count of cores. The paths CgroupsOf finds and
 * the mounts CgroupMountOf finds meet in CgroupFolder, which joins them into the folder of the
 * process's cgroup. The quota texts go through CoresOfCpuMax or CoresOfCfsQuota, which both end in
 * CoresOfQuota. No state is kept between calls, and text that does not fit gives an empty result
 * instead of an exception.
 */
#include "cpu_quota.h"

#include <charconv>
#include <limits>
#include <vector>

namespace vesmarin::detail {
namespace {

// `text` without the blanks and line end around it.
std::string_view Trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\n");
  // Blank text must leave here: substr throws when it starts at npos.
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\n") + 1 - begin);
}

// The whole of `text` as a decimal number.
template <class Number>
std::optional<Number> NumberOf(std::string_view text) {
  Number number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that does not fit, so the end is checked too: "100x"
  // is refused, as are "max" and a value out of range.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return number;
}

// The words of `text` between single spaces.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  // With `<=`, empty text gives one empty word, and two spaces in a row give an empty word between
  // them.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Whether `list`, words between commas, holds `word`.
bool ListHolds(std::string_view list, std::string_view word) {
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = list.find(',', at);
    if (end == std::string_view::npos) end = list.size();
    // Whole words are compared, so "cpu,cpuacct" holds "cpu" but "cpuset" does not.
    if (list.substr(at, end - at) == word) return true;
    at = end + 1;
  }
  return false;
}

// A path of mountinfo with its octal escapes (\040 for a space) undone.
std::string Unescaped(std::string_view path) {
  std::string plain;
  for (std::size_t k = 0; k < path.size(); ++k) {
    // A first digit of at most 3 keeps the value within a byte: \377 is 3 * 64 + 7 * 8 + 7 = 255.
    // Any other backslash is copied as it stands.
    if (path[k] == '\\' && k + 3 < path.size() && path[k + 1] >= '0' && path[k + 1] <= '3' &&
        path[k + 2] >= '0' && path[k + 2] <= '7' && path[k + 3] >= '0' && path[k + 3] <= '7') {
      plain.push_back(static_cast<char>((path[k + 1] - '0') * 64 + (path[k + 2] - '0') * 8 +
                                        (path[k + 3] - '0')));
      k += 3;
    } else {
      plain.push_back(path[k]);
    }
  }
  return plain;
}

// Calls line(text) for each line of `text`.
template <class Line>
void ForEachLine(std::string_view text, Line line) {
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    line(text.substr(0, end));
    // The last line may lack its line end; removing end + 1 characters would then run past the
    // view.
    text.remove_prefix(end < text.size() ? end + 1 : end);
  }
}

}  // namespace

std::optional<unsigned> CoresOfQuota(std::uint64_t quota, std::uint64_t period) {
  if (quota == 0 || period == 0) return {};
  // Adding the remainder's core separately cannot wrap, as quota + period - 1 could. 150000 of
  // 100000 gives 1 + 1 = 2.
  const std::uint64_t cores = quota / period + (quota % period != 0);
  // Capped before the cast, which would otherwise cut a huge count down to a small one.
  return static_cast<unsigned>(
      std::min<std::uint64_t>(cores, std::numeric_limits<unsigned>::max()));
}

std::optional<unsigned> CoresOfCpuMax(std::string_view cpuMax) {
  const std::vector<std::string_view> words = Words(Trimmed(cpuMax));
  if (words.size() != 2) return {};
  const std::optional<std::uint64_t> quota = NumberOf<std::uint64_t>(words[0]);
  const std::optional<std::uint64_t> period = NumberOf<std::uint64_t>(words[1]);
  if (!quota || !period) return {};
  return CoresOfQuota(*quota, *period);
}

std::optional<unsigned> CoresOfCfsQuota(std::string_view quota, std::string_view period) {
  const std::optional<std::int64_t> microseconds = NumberOf<std::int64_t>(Trimmed(quota));
  const std::optional<std::uint64_t> every = NumberOf<std::uint64_t>(Trimmed(period));
  // The sign is tested before the cast below, which would turn -1 into an enormous quota.
  if (!microseconds || *microseconds < 0 || !every) return {};
  return CoresOfQuota(static_cast<std::uint64_t>(*microseconds), *every);
}

ProcessCgroups CgroupsOf(std::string_view procSelfCgroup) {
  ProcessCgroups cgroups;
  ForEachLine(procSelfCgroup, [&](std::string_view line) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    // Only the first two colons separate fields; later ones belong to the path.
    if (second == std::string_view::npos) return;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    if (path.empty() || path.front() != '/') return;
    if (id == "0" && controllers.empty()) {
      // The first line that fits wins here, and likewise for `cpu` below.
      if (!cgroups.unified) cgroups.unified = path;
    } else if (ListHolds(controllers, "cpu")) {
      if (!cgroups.cpu) cgroups.cpu = path;
    }
  });
  return cgroups;
}

std::optional<CgroupMount> CgroupMountOf(std::string_view mountInfo, bool unified) {
  std::optional<CgroupMount> found;
  ForEachLine(mountInfo, [&](std::string_view line) {
    if (found) return;
    // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER_OPTIONS
    const std::vector<std::string_view> words = Words(line);
    // Six fields always come first and the optional ones vary in number, so the separator is
    // searched for from index 6.
    std::size_t dash = 6;
    while (dash < words.size() && words[dash] != "-") ++dash;
    // Also true when no separator was found, as `dash` then equals the word count.
    if (dash + 3 >= words.size()) return;
    const std::string_view type = words[dash + 1];
    const bool fits =
        unified ? type == "cgroup2" : type == "cgroup" && ListHolds(words[dash + 3], "cpu");
    // Unescaping waits until the line is split, so that a space in a path cannot break it into two
    // words.
    if (fits) found = CgroupMount{Unescaped(words[3]), Unescaped(words[4])};
  });
  return found;
}

std::optional<std::string> CgroupFolder(const CgroupMount& mount, std::string_view cgroup) {
  std::string_view root = mount.root;
  // Dropping a root of "/" leaves the cgroup's leading slash in `below`, as any other root does.
  if (root == "/") root = {};
  if (cgroup.substr(0, root.size()) != root) return {};
  const std::string_view below = cgroup.substr(root.size());
  if (!below.empty() && below.front() != '/') return {};  // "/a" is not under "/ab"
  // A step up could lead out of the mount's folder.
  if (below.find("/..") != std::string_view::npos) return {};
  std::string folder = mount.point;
  // Root "/a", point "/m" and cgroup "/a/b" give "/m/b"; a cgroup of "/" gives the point itself,
  // without a trailing slash.
  if (below != "/") folder += below;
  return folder;
}

}  // namespace vesmarin::detail
