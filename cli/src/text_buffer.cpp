/*
 * Asks the kernel to back the whole 2 MiB stretches of a block with huge pages.
 */
#include "text_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace vesmarin::cli {

void AdviseLargePages(void* data, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLargePage = 2 << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounds inwards: 3 MiB starting at address 1 MiB gives 2 to 4 MiB.
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (begin + size) & ~(kLargePage - 1);
  if (last > first) {
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint only
  }
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace vesmarin::cli
