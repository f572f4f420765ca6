/*
 * Samples a chunk's names as pairs of key and position, picks splitters from the pairs of all
 * chunks, then sorts each chunk and cuts it at those splitters. The pairs pass through Python as
 * tuples and come back as Bounds, which RecordOrder compares both when splitters are chosen and
 * when SortInMemory cuts. So one job needs the same order and locale throughout, the same
 * direction for choosing and sorting, and the same part number for a chunk in both of its calls.
 */
#include "chunk_sort.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "chunk_names.h"
#include "chunk_sort_docstrings.h"
#include "interruptible.h"
#include "order_choice.h"
#include "piece_merge.h"
#include "spilled_chunk.h"
#include "temp_runs.h"
#include "vesmarin/external/record_merge.h"
#include "vesmarin/internal/stop_check.h"

namespace py = pybind11;

namespace vesmarin::python {
namespace {

using external::Bound;
using external::Record;
using external::RecordOrder;

py::list SampleChunk(const py::bytes& text, std::size_t count, const std::string& order,
                     std::uint32_t part, const py::object& name, std::uint64_t firstLine,
                     const py::object& locale, bool anyLength) {
  const OrderChoice choice = ChooseOrder(order, locale, anyLength);
  const ChunkPlace place{part, name, firstLine};
  const std::vector<std::string_view> names = LinesOf(BytesOf(text, "text"));
  // The whole chunk is checked before the empty return below, so a number that breaks the strict
  // rule raises even when count is 0.
  CheckNumbers(names, choice, place);
  const Keys keys(choice);
  py::list samples;
  if (names.empty() || count == 0) return samples;
  const std::size_t taken = std::min(count, names.size());
  std::string key;
  for (std::size_t k = 0; k < taken; ++k) {
    // Evenly over the chunk, the first name included.
    const std::size_t line = k * names.size() / taken;
    keys.Of(names[line], key);
    samples.append(py::make_tuple(py::bytes(key), PositionOf(part, line)));
  }
  return samples;
}

// Copies the Python pairs into Bounds that own their keys, so later steps can use them with the
// GIL released. A key given as bytes is taken unchanged, 00 bytes included.
std::vector<Bound> BoundsOf(const py::handle& samples) {
  std::vector<Bound> bounds;
  for (const py::handle sample : samples) {
    auto [key, position] = sample.cast<std::tuple<std::string, std::uint64_t>>();
    bounds.push_back({std::move(key), position});
  }
  return bounds;
}

py::list ChooseSplitters(const py::handle& samples, std::size_t ranges, bool reverse) {
  if (ranges == 0) throw py::value_error("ranges must be 1 or more");
  std::vector<Bound> bounds = BoundsOf(samples);
  const RecordOrder order(reverse);
  {
    py::gil_scoped_release release;
    std::sort(bounds.begin(), bounds.end(), [&order](const Bound& a, const Bound& b) {
      return order.Before(a.View(), b.View());
    });
  }
  py::list splitters;
  if (bounds.empty()) return splitters;
  for (std::size_t r = 1; r < ranges; ++r) {
    // Takes the sorted samples at equal shares: 8 samples and 4 ranges use indexes 2, 4 and 6.
    // With fewer samples than ranges some repeat (2 samples and 4 ranges use 0, 1 and 1), and the
    // piece between two equal splitters is empty.
    const Bound& bound = bounds[bounds.size() * r / ranges];
    splitters.append(py::make_tuple(py::bytes(bound.key), bound.position));
  }
  return splitters;
}

// Where each splitter cuts the sorted chunk: the first sorted name at or
// after it, found by halving (a key made at each step).
std::vector<std::size_t> CutsOf(const std::vector<std::string_view>& names,
                                const std::vector<std::uint32_t>& sorted,
                                const std::vector<Bound>& splitters, const Keys& keys,
                                std::uint32_t part, bool reverse) {
  const RecordOrder order(reverse);
  std::vector<std::size_t> cuts;
  // Carried over from one splitter to the next, so cuts never go back and each search covers only
  // the names left. This needs the splitters in sorted order, as ChooseSplitters returns them for
  // the same `reverse`.
  std::size_t low = 0;
  std::string key;
  for (const Bound& splitter : splitters) {
    std::size_t high = sorted.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      const std::uint32_t line = sorted[middle];
      keys.Of(names[line], key);
      // The position breaks ties between equal keys, so a run of equal names can be cut in its
      // middle: with one key at positions 3, 7 and 9 and a splitter of that key at 7, only the
      // first goes before the cut.
      if (order.Before({key, {}, PositionOf(part, line)}, splitter.View())) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    cuts.push_back(low);
  }
  cuts.push_back(sorted.size());
  return cuts;
}

// The chunk sorted in memory and cut into its pieces, on a thread of its
// own that ends early when a signal comes (RunInterruptibly).
py::list SortInMemory(std::string_view text, const std::vector<Bound>& splitters,
                      const ChunkSorting& sorting) {
  const std::vector<std::string_view> names = LinesOf(text);
  CheckNumbers(names, sorting.choice, sorting.place);
  py::list pieces;
  RunInterruptibly([&](const std::atomic<bool>& stop) {
    const internal::StopCheck check(&stop);
    const std::vector<std::uint32_t> sorted =
        OrderOf(names, sorting.keys, sorting.reverse, sorting.threads, &stop);
    const std::vector<std::size_t> cuts =
        CutsOf(names, sorted, splitters, sorting.keys, sorting.place.part, sorting.reverse);
    std::vector<std::size_t> sizes(cuts.size(), 0);
    for (std::size_t r = 0, k = 0; r < cuts.size(); ++r) {
      for (; k < cuts[r]; ++k) {
        check.At(k);
        // The added 1 is the LF written after each name, whatever line end it had; a last line
        // without one gains it.
        sizes[r] += names[sorted[k]].size() + 1;
      }
    }
    // Each piece made at its size, then filled without the GIL: the objects
    // are this call's alone until returned.
    std::vector<char*> into;
    {
      // The calling thread has released the GIL in RunInterruptibly, so this thread can take it
      // for the allocations. `pieces` owns the objects and keeps the pointers in `into` valid
      // afterwards.
      const py::gil_scoped_acquire acquire;
      for (const std::size_t size : sizes) {
        PyObject* piece = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
        if (piece == nullptr) throw py::error_already_set();
        pieces.append(py::reinterpret_steal<py::object>(piece));
        into.push_back(PyBytes_AS_STRING(piece));
      }
    }
    for (std::size_t r = 0, k = 0; r < cuts.size(); ++r) {
      char* out = into[r];
      for (; k < cuts[r]; ++k) {
        check.At(k);
        const std::string_view line = names[sorted[k]];
        std::memcpy(out, line.data(), line.size());
        out += line.size();
        *out++ = '\n';
      }
    }
  });
  return pieces;
}

py::list SortChunk(const py::bytes& text, const py::handle& splitterList, const std::string& order,
                   std::uint32_t part, const py::object& name, std::uint64_t firstLine,
                   bool reverse, const py::object& locale, bool anyLength,
                   const py::object& threadCount, const py::object& budget,
                   const py::object& tempDir) {
  const OrderChoice choice = ChooseOrder(order, locale, anyLength);
  const ChunkPlace place{part, name, firstLine};
  const std::vector<Bound> splitters = BoundsOf(splitterList);
  const std::string_view view = BytesOf(text, "text");
  // The limit keeps line numbers within the 32 bits that the sorted order and the low half of a
  // position have for them.
  if (view.size() > 2147483647) throw py::value_error("a chunk holds at most 2147483647 bytes");
  const Keys keys(choice);
  ChunkSorting sorting{choice, place, keys, reverse, ThreadsOf(threadCount), BudgetOf(budget), {}};
  // A budget of 0 means no bound, and a need equal to the budget still sorts in memory.
  if (sorting.budget == 0 || InMemoryNeed(view, choice.collation) <= sorting.budget) {
    return SortInMemory(view, splitters, sorting);
  }
  sorting.folder = TempFolderOf(tempDir);
  return SortChunkInRuns(view, splitters, sorting);
}

}  // namespace

void AddChunkSort(py::module_& m, PyObject* convertError) {
  SetConvertErrorType(convertError);
  RegisterRunFileError();
  using namespace pybind11::literals;
  // pybind11 matches these names to the C++ parameters by place, so a new parameter goes at the
  // same place in both lists. A value outside its parameter's type, such as a negative part,
  // raises TypeError before the function runs.
  m.def("sample_chunk", &SampleChunk, "text"_a, "count"_a, "order"_a = "natural", py::kw_only(),
        "part"_a = 0, "name"_a = "-", "first_line"_a = 1, "locale"_a = py::none(),
        "any_length"_a = false, doc::kSampleChunk);
  m.def("choose_splitters", &ChooseSplitters, "samples"_a, "ranges"_a, py::kw_only(),
        "reverse"_a = false, doc::kChooseSplitters);
  m.def("sort_chunk", &SortChunk, "text"_a, "splitters"_a, "order"_a = "natural", py::kw_only(),
        "part"_a = 0, "name"_a = "-", "first_line"_a = 1, "reverse"_a = false,
        "locale"_a = py::none(), "any_length"_a = false, "threads"_a = py::none(),
        "budget"_a = py::none(), "temp_dir"_a = py::none(), doc::kSortChunk);
  AddPieceMerge(m);
}

}  // namespace vesmarin::python
