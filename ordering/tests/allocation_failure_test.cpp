// A thread of the sort that cannot get its memory, for its collation keys or
// for IPS4o's buffers: the sort goes on without it and the order is the
// string list's own. The program's array
// allocation is replaced here: once armed, the first array asked for on a
// thread other than the test's own fails, which is where the in-place sort's
// threads take their buffers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "list_names.h"
#include "name_generator.h"
#include "vesmarin/collation.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/string_list.h"

namespace {

std::atomic<bool> armed{false};
std::atomic<int> failures{0};
std::thread::id testThread;

}  // namespace

void* operator new[](std::size_t size) {
  if (armed.load(std::memory_order_acquire) && std::this_thread::get_id() != testThread &&
      failures.exchange(1) == 0) {
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size > 0 ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}

namespace vesmarin {
namespace {

using Names = std::vector<std::string>;

// Arms the failure for one sort, and says whether it struck.
class OneFailure {
 public:
  OneFailure() {
    testThread = std::this_thread::get_id();
    failures = 0;
    armed.store(true, std::memory_order_release);
  }
  ~OneFailure() { armed = false; }
  bool Struck() const { return failures.load() == 1; }
};

Names InOrder(const Names& names, const std::vector<std::uint32_t>& order) {
  Names sorted;
  for (const std::uint32_t position : order) sorted.push_back(names.at(position));
  return sorted;
}

TEST(AllocationFailureTest, KeySortGoesOnWithoutTheThread) {
  const Names names = testing::GenerateNames(200000, 5, testing::NameMix{0.1, 0.3});
  const std::vector<std::string_view> views(names.begin(), names.end());
  const std::unique_ptr<Collation> collation = MakeCollation("en_US", false);
  for (const bool stable : {false, true}) {
    TStringList list;
    testing::Fill(list, names);
    list.CustomSort(CustomCompare);
    std::vector<std::uint32_t> order;
    {
      const OneFailure failure;
      order = NaturalSortOrder(views, {8, stable});
#ifdef VESMARIN_WITH_IPS4O
      EXPECT_TRUE(failure.Struck());  // the library's own sort takes no buffers
#endif
    }
    if (stable) {
      std::vector<std::uint32_t> once = NaturalSortOrder(views, {1, true});
      EXPECT_EQ(order, once) << "stable natural order";
    } else {
      EXPECT_EQ(InOrder(names, order), testing::Names(list)) << "natural order";
    }

    testing::Fill(list, names);
    list.SetLocale("en_US");
    list.Sort();
    {
      const OneFailure failure;
      order = CollationSortOrder(views, *collation, {8, stable});
      EXPECT_TRUE(failure.Struck());
    }
    if (!stable) {
      EXPECT_EQ(InOrder(names, order), testing::Names(list)) << "collation order";
    }
  }
}

}  // namespace
}  // namespace vesmarin
