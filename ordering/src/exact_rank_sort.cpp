// The quicksort's steps on ranks. Two ways to run a partition pass give the
// same exchanges:
// - a plain pass scans block by block without branches on the ranks, and
//   pairs the stops of the left scan with those of the right scan in order
//   (exact_rank_sort/block_pass.h);
// - an indexed pass asks a tree of the range's minima and maxima where each
//   scan stops, so it costs O(log n) per exchange instead of O(n) per pass
//   (exact_rank_sort/indexed_pass.h, exact_rank_sort/min_max_tree.h).
// A range takes plain passes until they keep splitting off almost nothing,
// then indexed ones until a pass exchanges many items again. This file holds
// that choice and the sorter, which shares large parts among threads.
#include "exact_rank_sort.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "exact_rank_sort/block_pass.h"
#include "exact_rank_sort/indexed_pass.h"
#include "exact_rank_sort/min_max_tree.h"
#include "exact_rank_sort/steps.h"
#include "quicksort.h"
#include "task_pool.h"

namespace vesmarin::detail {
namespace {

// A plain pass is bad when its smaller part holds less than 1/kBadShare of its
// range. One with more exchanges than 1/kPlainShare of its range sends its
// parts back to plain passes: there a scan costs less than the index.
constexpr int kBadShare = 64;
constexpr int kPlainShare = 32;

// A range waiting to be sorted, with the way its next pass runs.
struct Part {
  int left;
  int right;
  int badAllowed;                     // bad plain passes left before the range is indexed
  std::shared_ptr<RangeIndex> index;  // set: indexed passes, on this thread only

  int Size() const { return right - left + 1; }
};

class Sorter {
 public:
  Sorter(Arrays arrays, TaskPool* pool, const StopCheck& stop)
      : arrays_(arrays), pool_(pool), stop_(stop) {}

  // One pass over `part`, which then holds the left part; returns the right.
  Part Step(Part& part) const {
    const int l = part.left;
    const int r = part.right;
    const int size = part.Size();
    Part high{0, r, part.badAllowed, nullptr};
    if (part.index && size >= kRankIndexMin) {
      const auto [ends, exchanges] = IndexedPass(arrays_, l, r, *part.index);
      part.right = ends.j;
      high.left = ends.i;
      if (exchanges > size / kPlainShare) {
        part.index = nullptr;
        part.badAllowed = high.badAllowed = kRankBadPasses;
      } else {
        high.index = part.index;
      }
    } else {
      const PartitionEnds ends = PlainPass(arrays_, l, r);
      part.right = ends.j;
      high.left = ends.i;
      part.index = nullptr;
      if (std::min(part.Size(), high.Size()) < size / kBadShare) {
        part.badAllowed = --high.badAllowed;
        if (part.badAllowed < 0 && size >= kRankIndexMin) {
          part.index = std::make_shared<RangeIndex>(arrays_.rank, l, r);
          high.index = part.index;
        }
      }
    }
    return high;
  }

  // Sorts `part` to the end; parts large enough go to the pool, if any.
  void Sort(Part part) const {
    std::vector<Part> pending;
    for (;;) {
      while (part.left < part.right) {
        if (part.Size() <= kRankShortMax) {
          SortShort(arrays_, part.left, part.right);
          break;
        }
        stop_();
        Part other = Step(part);
        // The smaller part goes first (or to another thread), the larger one
        // waits: at most log2 n parts wait here.
        if (part.Size() > other.Size()) std::swap(part, other);
        if (pool_ != nullptr && part.Size() >= kRankParallelMin) {
          Hand(std::move(part));
          part = std::move(other);
        } else if (other.Size() > 1) {
          pending.push_back(std::move(other));
        }
      }
      if (pending.empty()) return;
      part = std::move(pending.back());
      pending.pop_back();
    }
  }

  // Lets another thread sort `part`; an index stays with its thread.
  void Hand(Part part) const {
    if (part.index) {
      part.index = nullptr;
      part.badAllowed = 0;
    }
    pool_->Add([this, part] { Sort(part); });
  }

 private:
  Arrays arrays_;
  TaskPool* pool_;
  StopCheck stop_;
};

}  // namespace

void ExactRankSort(std::span<std::uint32_t> ranks, std::span<std::uint32_t> order, unsigned threads,
                   const StopCheck& stop, internal::WorkerPool* workers) {
  if (ranks.size() != order.size()) {
    throw std::invalid_argument("ExactRankSort: ranks and order differ in length");
  }
  if (ranks.size() > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("ExactRankSort: more than INT_MAX ranks");
  }
  const int count = static_cast<int>(ranks.size());
  if (count < 2) return;
  const Arrays arrays{ranks.data(), order.data()};
  const Sorter here(arrays, nullptr, stop);
  Part part{0, count - 1, kRankBadPasses, nullptr};
  if (threads > 1) {
    // Passes that leave one large part run here, with no thread started
    // (nothing could share the work); the threads start at the first pass
    // that leaves two parts large enough to share.
    while (part.Size() >= kRankThreadsMin) {
      stop();
      Part other = here.Step(part);
      if (part.Size() > other.Size()) std::swap(part, other);
      if (part.Size() >= kRankParallelMin) {
        TaskPool pool(threads, workers);
        const Sorter shared(arrays, &pool, stop);
        shared.Hand(std::move(part));
        shared.Hand(std::move(other));
        pool.Run();
        return;
      }
      here.Sort(std::move(part));
      part = std::move(other);
    }
  }
  here.Sort(std::move(part));
}

}  // namespace vesmarin::detail
