#include "name_output.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli_errors.h"
#include "system/system_io.h"
#include "vesmarin/internal/worker_pool.h"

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

// The names in order cut into jobs of one block each, and their writing.
class BlockJobs {
 public:
  BlockJobs(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
            std::string_view lineEnd, int fd)
      : names_(names), order_(order), end_(lineEnd), fd_(fd) {
    std::size_t bytes = 0;
    for (const std::string_view name : names) bytes += name.size() + end_.size();
    // Names a block is given: as many as fit on average.
    perBlock_ = std::max<std::size_t>(1, kBlockSize / (bytes / order.size() + 1));
    count_ = (order.size() + perBlock_ - 1) / perBlock_;
  }

  std::size_t Count() const noexcept { return count_; }

  // Fills `block` with the names of `job`, as many as fit; returns the order
  // position after the last one taken.
  std::size_t Fill(Block& block, std::size_t job) const {
    return block.Fill(names_, order_, First(job), Last(job), end_);
  }

  // Writes a filled block, then what did not fit in it: refilled here, and a
  // name longer than a block written from where it stands.
  void Write(Block& block, std::size_t stop, std::size_t job) const {
    WriteAll(fd_, block.Bytes());
    for (std::size_t k = stop; k < Last(job);) {
      const std::size_t next = block.Fill(names_, order_, k, Last(job), end_);
      if (next == k) {
        WriteAll(fd_, names_[order_[k]]);
        WriteAll(fd_, end_);
        ++k;
      } else {
        WriteAll(fd_, block.Bytes());
        k = next;
      }
    }
  }

  // Fills and writes every job on this thread.
  void WriteAlone() const {
    Block block;
    for (std::size_t job = 0; job < count_; ++job) Write(block, Fill(block, job), job);
  }

 private:
  std::size_t First(std::size_t job) const noexcept { return job * perBlock_; }
  std::size_t Last(std::size_t job) const noexcept {
    return std::min(order_.size(), (job + 1) * perBlock_);
  }

  std::span<const std::string_view> names_;
  std::span<const std::uint32_t> order_;
  std::string_view end_;
  int fd_;
  std::size_t perBlock_ = 1;
  std::size_t count_ = 0;
};

// A ring of blocks that other threads fill, each the next job in order whose
// slot has been written, while this thread writes the slots in turn.
class FillRing {
 public:
  // The slots' blocks are taken here, before anything is written.
  FillRing(const BlockJobs& jobs, unsigned fillers)
      : jobs_(jobs), ring_(2 * static_cast<std::size_t>(fillers)) {}

  // A filler thread's work, until every job is taken or the writing failed.
  void Fill() {
    for (;;) {
      std::size_t job = 0;
      {
        std::unique_lock lock(mutex_);
        job = nextJob_++;
        freed_.wait(lock,
                    [&] { return stop_ || job >= jobs_.Count() || job < written_ + ring_.size(); });
        if (stop_ || job >= jobs_.Count()) return;
      }
      Slot& slot = ring_[job % ring_.size()];
      slot.stop = jobs_.Fill(slot.block, job);
      {
        std::lock_guard lock(mutex_);
        slot.job = job;
        slot.ready = true;
      }
      filled_.notify_one();
    }
  }

  // Writes the jobs in order as they are filled; on an error, stops the
  // fillers and rethrows it.
  void WriteInOrder() {
    try {
      for (std::size_t job = 0; job < jobs_.Count(); ++job) {
        Slot& slot = ring_[job % ring_.size()];
        {
          std::unique_lock lock(mutex_);
          filled_.wait(lock, [&] { return slot.ready && slot.job == job; });
        }
        jobs_.Write(slot.block, slot.stop, job);
        {
          std::lock_guard lock(mutex_);
          slot.ready = false;
          written_ = job + 1;
        }
        freed_.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard lock(mutex_);
        stop_ = true;
      }
      freed_.notify_all();
      throw;
    }
  }

 private:
  struct Slot {
    Block block;
    std::size_t job = 0;
    std::size_t stop = 0;
    bool ready = false;
  };

  const BlockJobs& jobs_;
  std::vector<Slot> ring_;
  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable freed_;
  std::size_t nextJob_ = 0;
  std::size_t written_ = 0;  // jobs written so far
  bool stop_ = false;        // the writing failed
};

}  // namespace

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::int64_t written = system::WriteSome(fd, bytes.data(), bytes.size());
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      throw WriteFailure(error);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void WriteNames(std::span<const std::string_view> names, std::span<const std::uint32_t> order,
                LineEnd lineEnd, int fd, unsigned threads, internal::WorkerPool* pool) {
  if (order.empty()) return;
  const BlockJobs jobs(names, order, LineEndBytes(lineEnd), fd);
  const auto fillers =
      threads > 1 ? static_cast<unsigned>(std::min<std::size_t>(threads - 1, jobs.Count() - 1))
                  : 0u;
  if (fillers == 0) {
    jobs.WriteAlone();
    return;
  }
  std::optional<internal::WorkerPool> own;
  if (pool == nullptr) pool = &own.emplace(fillers + 1);
  internal::WorkerPool::Hold hold(*pool, fillers + 1);
  if (hold.Size() <= 1) {
    jobs.WriteAlone();  // no thread could be started, or the pool is held
    return;
  }
  FillRing ring(jobs, hold.Size() - 1);
  hold.Run(hold.Size(), [&ring](unsigned id) {
    if (id == 0) {
      ring.WriteInOrder();
    } else {
      ring.Fill();
    }
  });
}

}  // namespace vesmarin::cli
