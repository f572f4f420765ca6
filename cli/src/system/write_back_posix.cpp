#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "system/write_back.h"

namespace vesmarin::cli::system {
namespace {

// Bytes handed to the disk at once: enough that a call costs nothing beside
// the writing, few enough that the disk starts early.
constexpr std::int64_t kStep = 8 << 20;

// The file written back; its offsets are touched only by the thread that
// writes the output (one at a time, in order).
struct WriteBack {
  std::atomic<int> fd{-1};
  std::int64_t handed = 0;   // bytes of the file handed to the disk
  std::int64_t written = 0;  // bytes written to it
};
WriteBack writeBack;

}  // namespace

void StartWriteBack(int fd) noexcept {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return;
  writeBack.handed = at;
  writeBack.written = at;
  writeBack.fd.store(fd, std::memory_order_release);
}

void StopWriteBack() noexcept {
  writeBack.fd.store(-1, std::memory_order_release);
}

void WroteBytes(int fd, std::size_t bytes) noexcept {
  if (fd != writeBack.fd.load(std::memory_order_acquire)) return;
  writeBack.written += static_cast<std::int64_t>(bytes);
  const std::int64_t pending = writeBack.written - writeBack.handed;
  if (pending < kStep) return;
#ifdef SYNC_FILE_RANGE_WRITE
  if (::sync_file_range(fd, writeBack.handed, pending, SYNC_FILE_RANGE_WRITE) != 0) {
    // A file system or kernel without it: the fsync writes it all.
    StopWriteBack();
    return;
  }
#endif
  writeBack.handed = writeBack.written;
}

}  // namespace vesmarin::cli::system
