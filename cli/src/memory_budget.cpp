/*
 * Works out how much memory a sort may use and how much it would need. Sizes come from the -S text
 * or from the system: free and physical memory, the process's limits and its present use. The need
 * is estimated from counts of bytes and names at the rates of a SortCost. The largest 64-bit value
 * stands for no limit throughout, so limits can be combined with std::min.
 */
#include "memory_budget.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>

#include "cli_errors.h"
#include "system/system_io.h"

namespace vesmarin::cli {
namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();
// What a name costs in memory beside its bytes while it is sorted: its view
// (16 bytes), its key and the sort's copy of it (64), its place in the order
// and its group's start (5), and the run's records being laid out; and, in
// the collation order, its collation key of about three times its bytes.
constexpr std::uint64_t kBytesPerName = 96;
constexpr std::uint64_t kCollationKeyFactor = 3;

std::uint64_t Saturating(std::uint64_t a, std::uint64_t b) {
  // Compared by subtraction, as a + b itself could wrap to a small number.
  return a > kUnlimited - b ? kUnlimited : a + b;
}

#ifdef _WIN32
std::uint64_t AvailableMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // When the system gives no answer, 1 GiB is assumed.
  return ::GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : (1ull << 30);
}
std::uint64_t PhysicalMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : (1ull << 30);
}
std::uint64_t LimitLeft() {
  return kUnlimited;
}
#else
std::uint64_t PageSize() {
  return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

std::uint64_t PhysicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  return pages > 0 ? static_cast<std::uint64_t>(pages) * PageSize() : (1ull << 30);
}

// MemAvailable of /proc/meminfo: what can be had without swapping.
std::uint64_t AvailableMemory() {
  std::ifstream info("/proc/meminfo");
  std::string key;
  std::uint64_t value = 0;
  std::string unit;
  // Each pass takes a name, a number and a unit, and the loop ends at the first entry that doesn't
  // fit. If MemAvailable wasn't met by then, the free page count serves instead. The file counts
  // in units of 1024 bytes.
  while (info >> key >> value >> unit) {
    if (key == "MemAvailable:") return value * 1024;
  }
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  return pages > 0 ? static_cast<std::uint64_t>(pages) * PageSize() : PhysicalMemory() / 2;
}

std::uint64_t Limit(int resource) {
  struct rlimit limit {};
  // The soft limit is the one in force; a query that fails counts as no limit.
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

// The process's address space and data segment now, from /proc/self/statm.
void PresentUse(std::uint64_t& space, std::uint64_t& data) {
  // Zeros stay when the file can't be read, and LimitLeft then counts the whole limit as left.
  space = 0;
  data = 0;
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0, shared = 0, text = 0, library = 0, segment = 0;
  if (statm >> size >> resident >> shared >> text >> library >> segment) {
    space = size * PageSize();
    data = segment * PageSize();
  }
}

// What RLIMIT_AS and RLIMIT_DATA leave the process beyond its present use.
std::uint64_t LimitLeft() {
  std::uint64_t space = 0, data = 0;
  PresentUse(space, data);
  const std::uint64_t as = Limit(RLIMIT_AS);
  const std::uint64_t ds = Limit(RLIMIT_DATA);
  std::uint64_t left = kUnlimited;
  // A process already past its limit has 0 left; the plain subtraction would wrap to a huge
  // number.
  if (as != kUnlimited) left = std::min(left, as > space ? as - space : 0);
  if (ds != kUnlimited) left = std::min(left, ds > data ? ds - data : 0);
  return left;
}
#endif

[[noreturn]] void Refuse(const char* what, const std::string& size) {
  throw UsageError(std::string(what) + " -S argument '" + size + "'");
}

}  // namespace

// Reads blanks, an optional plus sign, digits and at most one suffix character. 100 means 100 K,
// so 102400 bytes; 10M is 10 << 20 = 10485760, and 100b is 100 bytes before the minimum applies.
// Results below kMinimumBudget are raised to it.
std::uint64_t ParseBufferSize(const std::string& size) {
  std::size_t at = 0;
  while (at < size.size() && std::isspace(static_cast<unsigned char>(size[at]))) ++at;
  if (at < size.size() && size[at] == '+') ++at;
  if (at == size.size() || !std::isdigit(static_cast<unsigned char>(size[at]))) {
    Refuse("invalid", size);
  }
  std::uint64_t value = 0;
  bool tooLarge = false;
  for (; at < size.size() && std::isdigit(static_cast<unsigned char>(size[at])); ++at) {
    const auto digit = static_cast<std::uint64_t>(size[at] - '0');
    // The digits are still read to the end after an overflow, so that a bad suffix is reported
    // ahead of the size.
    if (value > (kUnlimited - digit) / 10) tooLarge = true;
    value = tooLarge ? kUnlimited : value * 10 + digit;
  }
  const std::string_view suffix = std::string_view(size).substr(at);
  int shift = 10;  // K when no suffix is given
  if (suffix.size() > 1) Refuse("invalid suffix in", size);
  if (suffix.size() == 1) {
    const char letter = suffix.front();
    if (letter == '%') {
      const std::uint64_t memory = PhysicalMemory();
      if (tooLarge || value > kUnlimited / memory) {
        throw UsageError("-S argument '" + size + "' too large");
      }
      // Dividing first keeps the product in range: 50% of 8000000000 bytes is 50 * 80000000 =
      // 4000000000.
      return std::max(value * (memory / 100), kMinimumBudget);
    }
    static constexpr std::string_view kLetters = "bkmgtpezy";
    // The letter's place in kLetters is its power of 1024: k is 1 and gives a shift of 10, g is 3
    // and gives 30.
    const std::size_t power = kLetters.find(static_cast<char>(std::tolower(letter)));
    // Only b, k, m, g and t may be written in lower case.
    if (power == std::string_view::npos || (power > 4 && std::islower(letter)) || letter == 'B') {
      Refuse("invalid suffix in", size);
    }
    shift = static_cast<int>(power) * 10;
  }
  // Z and Y give shifts of 70 and 80, which a 64-bit value can't take, so the shift is tested
  // before it is used.
  if (tooLarge || shift >= 64 || (shift > 0 && value > (kUnlimited >> shift))) {
    throw UsageError("-S argument '" + size + "' too large");
  }
  return std::max(value << shift, kMinimumBudget);
}

SortCost NameSortCost(bool collation) {
  // For 1000 names of 20000 bytes in all, the natural order needs 20000 + 96000 = 116000 bytes,
  // the collation order 80000 + 96000 = 176000.
  return {collation ? 1 + kCollationKeyFactor : 1, kBytesPerName};
}

std::uint64_t InMemoryNeed(std::uint64_t bytes, std::uint64_t names, const SortCost& cost) {
  return Saturating(bytes * cost.perByte, names * cost.perName);
}

std::uint64_t InMemoryNeed(std::uint64_t bytes, std::uint64_t names, bool collation) {
  return InMemoryNeed(bytes, names, NameSortCost(collation));
}

// The total is known only if each input is a regular file that opens; no files, a "-" or one
// failure gives nullopt, not a partial sum.
std::optional<std::uint64_t> RegularInputBytes(const std::vector<std::string>& files) {
  if (files.empty()) return std::nullopt;
  std::uint64_t bytes = 0;
  for (const std::string& path : files) {
    if (path == "-") return std::nullopt;
    const system::ReadableFile file(path);
    std::int64_t position = 0, size = 0;
    if (!file.IsOpen() || !system::RegularFileExtent(file.Fd(), position, size)) {
      return std::nullopt;
    }
    // Counts what lies after the file's present position: 70 bytes for position 30 of 100, and 0
    // when the position is past the end.
    bytes += static_cast<std::uint64_t>(size - std::min(position, size));
  }
  return bytes;
}

std::uint64_t HalfOfAvailable() {
  std::uint64_t half = AvailableMemory() / 2;
#ifndef _WIN32
  const std::uint64_t rss = Limit(RLIMIT_RSS);
  if (rss != kUnlimited) half = std::min(half, rss / 2);
#endif
  return half;
}

std::uint64_t AddressSpaceLeft() {
  return LimitLeft();
}

// The limits themselves, whatever is already in use; AddressSpaceLeft takes the present use off.
std::uint64_t AddressSpaceLimit() {
#ifdef _WIN32
  return kUnlimited;
#else
  return std::min(Limit(RLIMIT_AS), Limit(RLIMIT_DATA));
#endif
}

std::uint64_t MemoryAllowance() {
  return std::min(AvailableMemory(), LimitLeft());
}

unsigned DescriptorsLeft() {
#ifdef _WIN32
  return 500;
#else
  const std::uint64_t limit = Limit(RLIMIT_NOFILE);
  if (limit == kUnlimited) return 1 << 20;
  unsigned open = 0;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(folder)) {
      // Skips the entries . and .. but counts the descriptor that opendir itself holds, so the
      // result can be one low.
      if (entry->d_name[0] != '.') ++open;
    }
    ::closedir(folder);
  } else {
    // An assumed count for when the folder can't be listed.
    open = 16;
  }
  // Gives 0 rather than wrapping when the open ones reach the limit, and at most 1 << 20.
  return limit > open ? static_cast<unsigned>(std::min<std::uint64_t>(limit - open, 1 << 20)) : 0;
#endif
}

}  // namespace vesmarin::cli
