// The pool of workers a run's phases share: every slice runs once, on as
// many threads as could be started down to the caller alone; the lowest
// failed slice's error comes back after all have ended; a round asked for
// from within a round runs on the asking thread; a round of one slice, or a
// pool never asked for more, starts no thread; a held round runs its ids
// side by side, as IPS4o's barriers need.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "vesmarin/internal/crew.h"
#include "vesmarin/internal/worker_pool.h"

namespace vesmarin::internal {
namespace {

// Threads the system lets start, for the pools of the next tests: the rest
// are refused as a system at its limit refuses them.
std::atomic<int> startsAllowed{0};

std::thread RefusingStart(std::function<void()> body) {
  if (startsAllowed.fetch_sub(1) <= 0) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  return std::thread(std::move(body));
}

struct RefusalCase {
  const char* label;
  unsigned threads;  // asked for, the caller's included
  int allowed;       // threads the system starts
  std::size_t started;
};

TEST(WorkerPoolTest, EverySliceRunsOnceWhateverThreadsStart) {
  const RefusalCase cases[] = {
      {"all start", 4, 100, 3},
      {"some refused", 6, 2, 2},
      {"none start", 4, 0, 0},
      {"one thread asked", 1, 100, 0},
  };
  for (const RefusalCase& c : cases) {
    startsAllowed = c.allowed;
    WorkerPool pool(c.threads, &RefusingStart);
    // Two rounds on the same workers, the second with more slices than threads.
    for (const unsigned slices : {c.threads, 3 * c.threads + 1}) {
      std::vector<std::atomic<int>> runs(slices);
      std::mutex mutex;
      std::vector<std::thread::id> seen;
      pool.RunSlices(slices, [&](unsigned slice) {
        ++runs[slice];
        const std::lock_guard lock(mutex);
        if (std::find(seen.begin(), seen.end(), std::this_thread::get_id()) == seen.end()) {
          seen.push_back(std::this_thread::get_id());
        }
      });
      for (unsigned slice = 0; slice < slices; ++slice) {
        EXPECT_EQ(runs[slice].load(), 1) << c.label << ", slice " << slice << " of " << slices;
      }
      EXPECT_LE(seen.size(), c.started + 1) << c.label;
    }
    EXPECT_EQ(pool.Started(), c.started) << c.label;
  }
}

TEST(WorkerPoolTest, LowestFailedSliceIsRethrownOnceAllHaveEnded) {
  for (const unsigned threads : {1u, 4u}) {
    WorkerPool pool(threads);
    std::atomic<int> ended{0};
    try {
      ForEachSlice(&pool, 1000, 8, [&](unsigned slice, std::size_t, std::size_t) {
        ++ended;
        if (slice == 5 || slice == 2) throw std::runtime_error("slice " + std::to_string(slice));
      });
      ADD_FAILURE() << "no error on " << threads << " threads";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "slice 2") << threads << " threads";
    }
    EXPECT_EQ(ended.load(), 8) << threads << " threads";
  }
}

TEST(WorkerPoolTest, RoundWithinARoundRunsOnTheAskingThread) {
  WorkerPool pool(4);
  std::atomic<int> inner{0};
  std::atomic<bool> elsewhere{false};
  pool.RunSlices(4, [&](unsigned) {
    const std::thread::id asking = std::this_thread::get_id();
    RunSlices(&pool, 5, [&](unsigned) {
      ++inner;
      if (std::this_thread::get_id() != asking) elsewhere = true;
    });
  });
  EXPECT_EQ(inner.load(), 20);
  EXPECT_FALSE(elsewhere.load());
}

TEST(WorkerPoolTest, ShortWorkStartsNoThread) {
  WorkerPool pool(8);
  int runs = 0;
  pool.RunSlices(1, [&](unsigned) { ++runs; });
  ForEachSlice(&pool, 10, 1, [&](unsigned, std::size_t begin, std::size_t end) {
    runs += static_cast<int>(end - begin);
  });
  WorkerPool::Hold hold(pool, 1);
  EXPECT_EQ(hold.Size(), 1u);
  EXPECT_EQ(runs, 11);
  EXPECT_EQ(pool.Started(), 0u);
}

// Each id waits for all the others to arrive: ids run one after another
// would never all arrive.
TEST(WorkerPoolTest, HeldRoundRunsItsIdsSideBySide) {
  WorkerPool pool(4);
  WorkerPool::Hold hold(pool, 4);
  ASSERT_EQ(hold.Size(), 4u);
  // The pool is held: another round on it runs on the caller alone.
  WorkerPool::Hold second(pool, 4);
  EXPECT_EQ(second.Size(), 1u);
  for (int round = 0; round < 3; ++round) {
    std::mutex mutex;
    std::condition_variable arrived;
    unsigned count = 0;
    std::atomic<unsigned> met{0};
    hold.Run(4, [&](unsigned) {
      std::unique_lock lock(mutex);
      ++count;
      arrived.notify_all();
      if (arrived.wait_for(lock, std::chrono::seconds(60), [&] { return count == 4; })) ++met;
    });
    EXPECT_EQ(met.load(), 4u) << "round " << round;
  }
}

}  // namespace
}  // namespace vesmarin::internal
