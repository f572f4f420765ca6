// The C functions the JavaScript module (js/package/index.js) calls. Names
// arrive as one buffer of UTF-8 bytes, each name followed by one separator
// byte, with the offset where each name ends; orders leave as input
// positions. No C++ exception crosses into JavaScript: each function
// returns a status and, on an error, fills a Failure with the position of the
// name at fault and the library's message.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

#include "vesmarin/exceptions.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/reverse_order.h"
#include "vesmarin/sort_key.h"

namespace {

using namespace vesmarin;

// The bits of a call's `flags`.
constexpr std::uint32_t kStable = 1;
constexpr std::uint32_t kReverse = 2;
constexpr std::uint32_t kAnyLength = 4;

// What a call returns.
enum Status : int {
  kDone = 0,
  kConvertError = 1,  // a first number above 2147483647: Failure names the name
  kError = 2,         // another error of the library, with its message
  kNoMemory = 3,
};

NumberLimit NumbersOf(std::uint32_t flags) {
  return (flags & kAnyLength) != 0 ? NumberLimit::kAnyLength : NumberLimit::kInt32;
}

}  // namespace

extern "C" {

// The error of a call that failed. `message` is malloc'ed: the caller frees it.
struct Failure {
  std::uint32_t position;
  char* message;
  std::uint32_t length;
};

}  // extern "C"

namespace {

int Fail(Failure* failure, Status status, std::string_view message, std::uint32_t position = 0) {
  failure->position = position;
  failure->length = static_cast<std::uint32_t>(message.size());
  failure->message = static_cast<char*>(std::malloc(message.size() + 1));
  if (failure->message == nullptr) {
    failure->length = 0;
    return kNoMemory;
  }
  std::memcpy(failure->message, message.data(), message.size());
  failure->message[message.size()] = '\0';
  return status;
}

// Runs `call`, turning the library's errors into a status.
template <class Call>
int Guarded(Failure* failure, const Call& call) {
  failure->message = nullptr;
  failure->length = 0;
  try {
    call();
    return kDone;
  } catch (const ENameConvertError& error) {
    return Fail(failure, kConvertError, error.Message(),
                static_cast<std::uint32_t>(error.Position()));
  } catch (const EConvertError& error) {
    return Fail(failure, kConvertError, error.Message());
  } catch (const Exception& error) {
    return Fail(failure, kError, error.Message());
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
}

// The names in `bytes`: name k ends at ends[k], the next starts one byte on.
std::vector<std::string_view> Views(const char* bytes, const std::uint32_t* ends,
                                    std::uint32_t count) {
  std::vector<std::string_view> views(count);
  std::uint32_t begin = 0;
  for (std::uint32_t k = 0; k < count; ++k) {
    views[k] = std::string_view(bytes + begin, ends[k] - begin);
    begin = ends[k] + 1;
  }
  return views;
}

// `order` sorted by ranks, reversed as a stable sort's is: the groups of
// equal rank in reverse, each keeping its own order.
std::vector<std::uint32_t> ReverseRankGroups(std::span<const std::uint32_t> ranks,
                                             std::span<const std::uint32_t> order) {
  std::vector<std::uint32_t> reversed;
  reversed.reserve(order.size());
  for (std::size_t end = order.size(); end > 0;) {
    std::size_t begin = end - 1;
    while (begin > 0 && ranks[order[begin - 1]] == ranks[order[begin]]) --begin;
    reversed.insert(reversed.end(), order.begin() + static_cast<std::ptrdiff_t>(begin),
                    order.begin() + static_cast<std::ptrdiff_t>(end));
    end = begin;
  }
  return reversed;
}

}  // namespace

extern "C" {

// Finds the names of `bytes` when each ends at a NUL byte (the last at
// `size`): writes the end of each of the first `count` to `ends` and returns
// how many there are, so that a count other than the names' tells that a
// name holds a NUL byte itself.
EMSCRIPTEN_KEEPALIVE std::uint32_t vesmarin_js_split(const char* bytes, std::uint32_t size,
                                                     std::uint32_t* ends, std::uint32_t count) {
  std::uint32_t found = 0;
  const char* at = bytes;
  const char* const end = bytes + size;
  while (true) {
    const auto* nul =
        static_cast<const char*>(std::memchr(at, '\0', static_cast<std::size_t>(end - at)));
    const char* stop = nul != nullptr ? nul : end;
    if (found < count) ends[found] = static_cast<std::uint32_t>(stop - bytes);
    ++found;
    if (nul == nullptr) return found;
    at = nul + 1;
  }
}

// vesmarin-sort's natural order of the names (flags: kStable, kReverse,
// kAnyLength) as input positions in `order`, on one thread.
EMSCRIPTEN_KEEPALIVE int vesmarin_js_natural_order(const char* bytes, const std::uint32_t* ends,
                                                   std::uint32_t count, std::uint32_t flags,
                                                   std::uint32_t* order, Failure* failure) {
  return Guarded(failure, [&] {
    const std::vector<std::string_view> views = Views(bytes, ends, count);
    const NumberLimit numbers = NumbersOf(flags);
    const bool stable = (flags & kStable) != 0;
    std::vector<std::uint32_t> positions =
        NaturalSortOrder(views, NameSortSettings{1, stable, numbers});
    if ((flags & kReverse) != 0) {
      if (stable) {
        positions =
            ReverseGroups(views, positions, [numbers](std::string_view a, std::string_view b) {
              return CompareNames(a, b, numbers);
            });
      } else {
        std::reverse(positions.begin(), positions.end());
      }
    }
    std::copy(positions.begin(), positions.end(), order);
  });
}

// The order of names from their ranks (`ranks[k]` for the name at position
// k, equal ranks for names that compare equal): the list's quicksort
// replayed on the ranks, as vesmarin-sort sorts by its collation's keys, or
// with kStable equal ranks in input order. `ranks` is left reordered.
EMSCRIPTEN_KEEPALIVE int vesmarin_js_rank_order(std::uint32_t* ranks, std::uint32_t count,
                                                std::uint32_t flags, std::uint32_t* order,
                                                Failure* failure) {
  return Guarded(failure, [&] {
    const std::span<std::uint32_t> rankSpan(ranks, count);
    const bool stable = (flags & kStable) != 0;
    std::vector<std::uint32_t> positions;
    if (stable) {
      positions.resize(count);
      std::iota(positions.begin(), positions.end(), 0U);
      std::stable_sort(positions.begin(), positions.end(),
                       [ranks](std::uint32_t a, std::uint32_t b) { return ranks[a] < ranks[b]; });
      if ((flags & kReverse) != 0) positions = ReverseRankGroups(rankSpan, positions);
    } else {
      positions = QuickSortOrderOfRanks(rankSpan, 1);
      if ((flags & kReverse) != 0) std::reverse(positions.begin(), positions.end());
    }
    std::copy(positions.begin(), positions.end(), order);
  });
}

// CompareNames of two names: -1, 0 or 1 in `result`. A number that does not
// fit names its name by position, 0 for `first`, 1 for `second`.
EMSCRIPTEN_KEEPALIVE int vesmarin_js_compare(const char* first, std::uint32_t firstSize,
                                             const char* second, std::uint32_t secondSize,
                                             std::uint32_t flags, std::int32_t* result,
                                             Failure* failure) {
  const std::string_view a(first, firstSize);
  const std::string_view b(second, secondSize);
  const int status = Guarded(failure, [&] { *result = CompareNames(a, b, NumbersOf(flags)); });
  if (status == kConvertError) failure->position = NaturalNumberFits(a) ? 1 : 0;
  return status;
}

// The natural order's key of a name (format 1) in `key`, which has room for
// NaturalSortKeyBound(size) bytes, its length in `length`; without
// kAnyLength the strict check comes first.
EMSCRIPTEN_KEEPALIVE int vesmarin_js_natural_key(const char* name, std::uint32_t size,
                                                 std::uint32_t flags, std::uint8_t* key,
                                                 std::uint32_t* length, Failure* failure) {
  const std::string_view view(name, size);
  return Guarded(failure, [&] {
    if ((flags & kAnyLength) == 0) CheckNaturalNumber(view);
    *length =
        static_cast<std::uint32_t>(NaturalSortKey(view, key, NaturalSortKeyBound(view.size())));
  });
}

}  // extern "C"
