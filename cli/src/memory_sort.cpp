#include "memory_sort.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "cli_errors.h"
#include "group_order.h"
#include "key_output.h"
#include "keyed_runs.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/name_sort.h"

namespace vesmarin::cli {
namespace {

// `make()`, its conversion error given the name's place in the input.
template <class Make>
auto Placed(const SortJob& job, const NameChunk& input, Make make) {
  try {
    return make();
  } catch (const ENameConvertError& error) {
    const std::string_view name = input.names->View()[error.Position()];
    throw LocatedConvertError(PlaceOf(input.input, name, job.separator), error);
  }
}

// The sorted order of `names`, equal names as the library's sorts leave them.
std::vector<std::uint32_t> SortedOrder(const SortJob& job, const NameChunk& input,
                                       internal::WorkerPool* pool) {
  const std::span<const std::string_view> names = input.names->View();
  const NameSortSettings settings{job.threads, job.stable, job.numbers, nullptr, pool};
  if (job.keyed) {
    return Placed(job, input, [&] {
      return job.keyed->SortOrder(names,
                                  {job.threads, !job.lastResort, job.numbers, nullptr, pool});
    });
  }
  if (job.collation) return CollationSortOrder(names, *job.collation, settings);
  return Placed(job, input, [&] { return NaturalSortOrder(names, settings); });
}

// -m with keys: the lines in the order the sort gives them (the whole lines
// breaking the keys' ties unless -s or -u, -r turning it all round), lines
// that compare equal in file order, then line order. The lines' byte keys,
// sorted by key and then position, give it.
std::vector<std::uint32_t> MergedOrder(const SortJob& job, const Options& options,
                                       const NameChunk& input, internal::WorkerPool* pool) {
  const std::span<const std::string_view> names = input.names->View();
  if (names.size() >= 2) {
    for (const std::string_view name : names) {
      try {
        job.keyed->CheckNumbers(name);
      } catch (const EConvertError& error) {
        throw LocatedConvertError(PlaceOf(input.input, name, job.separator), error);
      }
    }
  }
  const KeyedRuns runs{&*job.keyed, job.collation.get(), options.keys.size(), job.lastResort,
                       options.reverse};
  KeyedChunk sorted(runs, input, {}, job.threads, pool);
  return sorted.TakeOrder();
}

}  // namespace

std::vector<std::uint32_t> SortInMemory(const SortJob& job, const Options& options,
                                        const NameChunk& input, internal::WorkerPool* pool) {
  const std::span<const std::string_view> names = input.names->View();
  if (job.keyed && options.merge) {
    std::vector<std::uint32_t> order = MergedOrder(job, options, input, pool);
    if (options.unique) KeepFirstOfEach(names, order, job.compare);
    return order;
  }
  std::vector<std::uint32_t> order = SortedOrder(job, input, pool);
  if (options.reverse) {
    if (job.stable) {
      order = ReverseGroups(names, order, job.compare);
    } else {
      std::reverse(order.begin(), order.end());
    }
  }
  if (options.unique) KeepFirstOfEach(names, order, job.compare);
  return order;
}

std::string PrintedKeys(const SortJob& job, const NameChunk& input) {
  return Placed(job, input, [&] {
    return KeyLines(input.names->View(), job.collation.get(), job.numbers, job.lineEnd);
  });
}

}  // namespace vesmarin::cli
