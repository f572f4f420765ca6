// The -o file handed to the disk while it is written, so that the fsync
// before its rename finds little left to write: what a kill or a crash
// leaves stays the old content or the new, and the wait at the end shrinks
// from the whole output to its last few megabytes. POSIX systems only: the
// Windows build's -o file (output_file_windows.cpp) is not synced before
// ReplaceFileW, and so has no wait to shorten.
#pragma once

#include <cstddef>

namespace vesmarin::cli::system {

// From now on, the bytes WriteSome writes to `fd` are handed to the disk a
// few MiB at a time, as they go out (Linux: sync_file_range with
// SYNC_FILE_RANGE_WRITE, which starts the write-back and does not wait for
// it). One file at a time; where the system cannot, nothing is done and the
// fsync writes everything, as before.
void StartWriteBack(int fd) noexcept;

// Ends it (before `fd` is synced and closed).
void StopWriteBack() noexcept;

// WriteSome's report of `bytes` written to `fd`.
void WroteBytes(int fd, std::size_t bytes) noexcept;

}  // namespace vesmarin::cli::system
