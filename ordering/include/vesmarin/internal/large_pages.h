// Large blocks of memory backed by huge pages where the system offers them
// (Linux's transparent huge pages, when set to "madvise"): the sorts read
// names, views and keys at random over hundreds of megabytes, and with 4 KB
// pages nearly every such read also misses the TLB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vesmarin::internal {

// Asks for huge pages under the whole 2 MB pages of [data, data + size), for
// a block of 8 MB or more whose pages are not yet touched; a request the
// system refuses changes nothing, so it is not reported.
inline void AdviseLargePages([[maybe_unused]] void* data,
                             [[maybe_unused]] std::size_t size) noexcept {
#ifdef __linux__
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  if (size < 4 * kHugePage) return;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (at + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (at + size) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// An array of `count` elements left uninitialised, on huge pages where it is
// large.
template <class T>
std::unique_ptr<T[]> MakeLargeArray(std::size_t count) {
  // new T[count] leaves the elements uninitialised as
  // std::make_unique_for_overwrite would, which emscripten's libc++ lacks.
  auto array = std::unique_ptr<T[]>(new T[count]);
  AdviseLargePages(array.get(), count * sizeof(T));
  return array;
}

}  // namespace vesmarin::internal
