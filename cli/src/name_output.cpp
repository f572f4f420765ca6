#include "name_output.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "system/system_io.h"
#include "vesmarin/internal/crew.h"

namespace vesmarin::cli {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kViewsAhead = 64;
constexpr std::size_t kBytesAhead = 32;

// One thread's block: the lines of names[order[begin]], ... as far as they fit.
class Block {
 public:
  Block() : bytes_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {}

  // Fills the block from order position `begin` up to `end` or until the next
  // line does not fit; returns the position after the last line taken.
  std::size_t Fill(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
                   std::size_t begin, std::size_t end, std::string_view lineEnd) {
    used_ = 0;
    std::size_t k = begin;
    for (; k < end; ++k) {
      // The names lie anywhere in the input: ask for the views and the
      // bytes of names a little ahead, so that their reads overlap.
      if (k + kViewsAhead < end) __builtin_prefetch(&names[order[k + kViewsAhead]]);
      if (k + kBytesAhead < end) __builtin_prefetch(names[order[k + kBytesAhead]].data());
      const std::string_view name = names[order[k]];
      if (kBlockSize - used_ < name.size() + lineEnd.size()) break;
      std::memcpy(bytes_.get() + used_, name.data(), name.size());
      used_ += name.size();
      std::memcpy(bytes_.get() + used_, lineEnd.data(), lineEnd.size());
      used_ += lineEnd.size();
    }
    return k;
  }

  std::string_view Bytes() const noexcept { return {bytes_.get(), used_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t used_ = 0;
};

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::int64_t written = system::WriteSome(fd, bytes.data(), bytes.size());
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EPIPE) throw OutputClosed("standard output closed");
      throw OutputError(std::string("write error: ") + std::strerror(error));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void WriteNames(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
                LineEnd lineEnd, int fd, unsigned threads) {
  const std::string_view end = LineEndBytes(lineEnd);
  const std::size_t count = order.size();
  if (count == 0) return;
  std::size_t bytes = 0;
  for (const std::string_view name : names) bytes += name.size() + end.size();
  // Names a block is given: as many as fit on average.
  const std::size_t perBlock = std::max<std::size_t>(1, kBlockSize / (bytes / count + 1));
  const std::size_t jobs = (count + perBlock - 1) / perBlock;
  auto first = [&](std::size_t job) { return job * perBlock; };
  auto last = [&](std::size_t job) { return std::min(count, (job + 1) * perBlock); };
  // Writes a filled block, then what did not fit in it: refilled here, and a
  // name longer than a block written from where it stands.
  auto write = [&](Block& block, std::size_t stop, std::size_t job) {
    WriteAll(fd, block.Bytes());
    for (std::size_t k = stop; k < last(job);) {
      const std::size_t next = block.Fill(names, order, k, last(job), end);
      if (next == k) {
        WriteAll(fd, names[order[k]]);
        WriteAll(fd, end);
        ++k;
      } else {
        WriteAll(fd, block.Bytes());
        k = next;
      }
    }
  };
  auto alone = [&] {
    Block block;
    for (std::size_t job = 0; job < jobs; ++job) {
      write(block, block.Fill(names, order, first(job), last(job), end), job);
    }
  };
  const auto fillers =
      threads > 1 ? static_cast<unsigned>(std::min<std::size_t>(threads - 1, jobs - 1)) : 0u;
  if (fillers == 0) {
    alone();
    return;
  }

  // The other threads fill a ring of blocks, each the next block in order
  // whose slot has been written; this thread writes the slots in turn.
  struct Slot {
    Block block;
    std::size_t job = 0;
    std::size_t stop = 0;
    bool ready = false;
  };
  std::vector<Slot> ring(2 * static_cast<std::size_t>(fillers));
  std::mutex mutex;
  std::condition_variable filled;
  std::condition_variable freed;
  std::size_t nextJob = 0;
  std::size_t written = 0;  // blocks written so far
  bool stop = false;        // the writing failed
  auto fill = [&] {
    for (;;) {
      std::size_t job = 0;
      {
        std::unique_lock lock(mutex);
        job = nextJob++;
        freed.wait(lock, [&] { return stop || job >= jobs || job < written + ring.size(); });
        if (stop || job >= jobs) return;
      }
      Slot& slot = ring[job % ring.size()];
      slot.stop = slot.block.Fill(names, order, first(job), last(job), end);
      {
        std::lock_guard lock(mutex);
        slot.job = job;
        slot.ready = true;
      }
      filled.notify_one();
    }
  };
  const internal::Crew crew(fillers, fill);
  if (crew.Started() == 0) {
    alone();  // no thread could be started
    return;
  }
  try {
    for (std::size_t job = 0; job < jobs; ++job) {
      Slot& slot = ring[job % ring.size()];
      {
        std::unique_lock lock(mutex);
        filled.wait(lock, [&] { return slot.ready && slot.job == job; });
      }
      write(slot.block, slot.stop, job);
      {
        std::lock_guard lock(mutex);
        slot.ready = false;
        written = job + 1;
      }
      freed.notify_all();
    }
  } catch (...) {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    freed.notify_all();
    throw;
  }
}

}  // namespace vesmarin::cli
