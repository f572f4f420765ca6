#include "chunk_sort.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "chunk_sort_docstrings.h"
#include "order_choice.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/external/record_merge.h"
#include "vesmarin/external/run_layout.h"
#include "vesmarin/line_ends.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/reverse_order.h"
#include "vesmarin/sort_key.h"

namespace py = pybind11;

namespace vesmarin::python {
namespace {

using external::Bound;
using external::Record;
using external::RecordOrder;

PyObject* convertErrorType = nullptr;

// A name's input position: its chunk's part, then its line in the chunk, so
// that positions rank as the names stand in the input.
std::uint64_t PositionOf(std::uint32_t part, std::size_t line) {
  return (static_cast<std::uint64_t>(part) << 32) | static_cast<std::uint32_t>(line);
}

// A buffer of lines seen as names, by vesmarin-sort's line ends.
std::vector<std::string_view> LinesOf(const py::bytes& text) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(text.ptr(), &data, &size) != 0) throw py::error_already_set();
  const std::string_view view(data, static_cast<std::size_t>(size));
  std::vector<std::string_view> lines;
  if (size > 2147483647) throw py::value_error("a chunk holds at most 2147483647 bytes");
  ForEachLine(view, NulRule::kInLine, [&](std::size_t begin, std::size_t end, bool) {
    lines.push_back(view.substr(begin, end - begin));
  });
  return lines;
}

// Where a chunk's names come from, for their positions and errors.
struct ChunkPlace {
  std::uint32_t part = 0;
  py::object name;  // a str (a path with escaped bytes too) or bytes
  std::uint64_t firstLine = 1;
};

// ConvertError for the number of line `line` of the chunk: the message names
// the chunk and the line as vesmarin-sort does ("FILE:LINE: ...").
[[noreturn]] void RaiseTooLarge(const EConvertError& error, const ChunkPlace& place,
                                std::string_view name, std::size_t line) {
  py::object shown = place.name;
  if (PyBytes_Check(shown.ptr())) shown = shown.attr("decode")("utf-8", "surrogateescape");
  const py::object message =
      py::str("{}:{}: {}").format(shown, place.firstLine + line, error.Message());
  py::object exception = py::reinterpret_borrow<py::object>(convertErrorType)(message);
  exception.attr("name") = py::bytes(name.data(), name.size());
  exception.attr("index") = py::int_(line);
  PyErr_SetObject(convertErrorType, exception.ptr());
  throw py::error_already_set();
}

// The strict rule of the natural order, the first line that breaks it
// raising; nothing with any length or in the collation order.
void CheckNumbers(const std::vector<std::string_view>& names, const OrderChoice& choice,
                  const ChunkPlace& place) {
  if (choice.collation || choice.numbers != NumberLimit::kInt32) return;
  std::size_t bad = names.size();
  {
    py::gil_scoped_release release;
    for (std::size_t k = 0; k < names.size() && bad == names.size(); ++k) {
      if (!NaturalNumberFits(names[k])) bad = k;
    }
  }
  if (bad == names.size()) return;
  try {
    CheckNaturalNumber(names[bad]);
  } catch (const EConvertError& error) {
    RaiseTooLarge(error, place, names[bad], bad);
  }
}

// Record keys in the order asked for: the natural order's, or a collation's
// of its own (the key functions may use the cached one meanwhile).
class Keys {
 public:
  explicit Keys(const OrderChoice& choice)
      : collation_(choice.collation ? MakeCollation(choice.locale, false, "UTF-8") : nullptr) {}

  void Of(std::string_view name, std::string& key) const {
    if (collation_) {
      external::CollationRecordKey(*collation_, name, key);
    } else {
      external::NaturalRecordKey(name, key);
    }
  }
  const Collation* collation() const noexcept { return collation_.get(); }

 private:
  std::unique_ptr<Collation> collation_;
};

unsigned ThreadsOf(const py::object& threads) {
  if (threads.is_none()) return 0;  // the library's default
  const long count = threads.cast<long>();
  if (count < 0) throw py::value_error("threads must be 0 or more, or None");
  return static_cast<unsigned>(count);
}

py::list SampleChunk(const py::bytes& text, std::size_t count, const std::string& order,
                     std::uint32_t part, const py::object& name, std::uint64_t firstLine,
                     const py::object& locale, bool anyLength) {
  const OrderChoice choice = ChooseOrder(order, locale, anyLength);
  const ChunkPlace place{part, name, firstLine};
  const std::vector<std::string_view> names = LinesOf(text);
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
    const Bound& bound = bounds[bounds.size() * r / ranges];
    splitters.append(py::make_tuple(py::bytes(bound.key), bound.position));
  }
  return splitters;
}

// The chunk's order: the library's stable sort, with -r's groups reversed.
std::vector<std::uint32_t> OrderOf(const std::vector<std::string_view>& names, const Keys& keys,
                                   bool reverse, unsigned threads) {
  const NameSortSettings settings{threads, true, NumberLimit::kAnyLength};
  const Collation* collation = keys.collation();
  std::vector<std::uint32_t> order = collation ? CollationSortOrder(names, *collation, settings)
                                               : NaturalSortOrder(names, settings);
  if (!reverse) return order;
  return ReverseGroups(names, order, [collation](std::string_view a, std::string_view b) {
    return collation ? collation->Compare(a, b) : CompareNames(a, b, NumberLimit::kAnyLength);
  });
}

// Where each splitter cuts the sorted chunk: the first sorted name at or
// after it, found by halving (a key made at each step).
std::vector<std::size_t> CutsOf(const std::vector<std::string_view>& names,
                                const std::vector<std::uint32_t>& sorted,
                                const std::vector<Bound>& splitters, const Keys& keys,
                                std::uint32_t part, bool reverse) {
  const RecordOrder order(reverse);
  std::vector<std::size_t> cuts;
  std::size_t low = 0;
  std::string key;
  for (const Bound& splitter : splitters) {
    std::size_t high = sorted.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      const std::uint32_t line = sorted[middle];
      keys.Of(names[line], key);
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

py::list SortChunk(const py::bytes& text, const py::handle& splitterList, const std::string& order,
                   std::uint32_t part, const py::object& name, std::uint64_t firstLine,
                   bool reverse, const py::object& locale, bool anyLength,
                   const py::object& threadCount) {
  const OrderChoice choice = ChooseOrder(order, locale, anyLength);
  const ChunkPlace place{part, name, firstLine};
  const unsigned threads = ThreadsOf(threadCount);
  const std::vector<Bound> splitters = BoundsOf(splitterList);
  const std::vector<std::string_view> names = LinesOf(text);
  CheckNumbers(names, choice, place);
  const Keys keys(choice);
  std::vector<std::uint32_t> sorted;
  std::vector<std::size_t> cuts;
  {
    py::gil_scoped_release release;
    sorted = OrderOf(names, keys, reverse, threads);
    cuts = CutsOf(names, sorted, splitters, keys, part, reverse);
  }
  // Each piece made at its size, then filled with the GIL released: the
  // objects are this call's alone until returned.
  py::list pieces;
  std::vector<char*> into;
  std::size_t begin = 0;
  for (const std::size_t end : cuts) {
    std::size_t size = 0;
    for (std::size_t k = begin; k < end; ++k) size += names[sorted[k]].size() + 1;
    PyObject* piece = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (piece == nullptr) throw py::error_already_set();
    pieces.append(py::reinterpret_steal<py::object>(piece));
    into.push_back(PyBytes_AS_STRING(piece));
    begin = end;
  }
  py::gil_scoped_release release;
  begin = 0;
  for (std::size_t r = 0; r < cuts.size(); ++r) {
    char* out = into[r];
    for (std::size_t k = begin; k < cuts[r]; ++k) {
      const std::string_view line = names[sorted[k]];
      std::memcpy(out, line.data(), line.size());
      out += line.size();
      *out++ = '\n';
    }
    begin = cuts[r];
  }
  return pieces;
}

// One sorted piece read name by name, each keyed as it is read; its records
// all carry the piece's place among the pieces, so that the merge keeps
// equal names in the pieces' order.
class PieceSource : public external::RecordSource {
 public:
  PieceSource(std::string_view text, std::uint64_t position, const Keys& keys)
      : text_(text), position_(position), keys_(keys) {}

  bool Next() override {
    if (at_ >= text_.size()) return false;
    const void* end = std::memchr(text_.data() + at_, '\n', text_.size() - at_);
    const std::size_t stop =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - text_.data()) : text_.size();
    const std::string_view name = text_.substr(at_, stop - at_);
    at_ = stop + 1;
    keys_.Of(name, key_);
    current_ = {key_, name, position_};
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  std::uint64_t position_;
  const Keys& keys_;
  std::string key_;
};

py::bytes MergeSorted(const py::handle& pieceList, const std::string& order, bool reverse,
                      const py::object& locale) {
  const OrderChoice choice = ChooseOrder(order, locale, true);
  std::vector<py::bytes> held;
  std::vector<std::string_view> texts;
  std::size_t size = 0;
  for (const py::handle piece : pieceList) {
    if (!PyBytes_Check(piece.ptr())) {
      throw py::type_error(std::string("a piece must be bytes, not ") +
                           Py_TYPE(piece.ptr())->tp_name);
    }
    held.push_back(py::reinterpret_borrow<py::bytes>(piece));
    texts.emplace_back(PyBytes_AS_STRING(piece.ptr()),
                       static_cast<std::size_t>(PyBytes_GET_SIZE(piece.ptr())));
    size += texts.back().size();
    if (!texts.back().empty() && texts.back().back() != '\n') ++size;
  }
  const Keys keys(choice);
  PyObject* merged = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
  if (merged == nullptr) throw py::error_already_set();
  py::object result = py::reinterpret_steal<py::object>(merged);
  char* out = PyBytes_AS_STRING(merged);
  {
    py::gil_scoped_release release;
    std::vector<PieceSource> sources;
    sources.reserve(texts.size());
    std::vector<external::RecordSource*> pointers;
    for (std::size_t k = 0; k < texts.size(); ++k) {
      sources.emplace_back(texts[k], k, keys);
      pointers.push_back(&sources.back());
    }
    external::MergeSources(pointers, RecordOrder(reverse), [&out](const Record& record) {
      std::memcpy(out, record.name.data(), record.name.size());
      out += record.name.size();
      *out++ = '\n';
    });
  }
  return py::reinterpret_steal<py::bytes>(result.release());
}

}  // namespace

void AddChunkSort(py::module_& m, PyObject* convertError) {
  convertErrorType = convertError;
  using namespace pybind11::literals;
  m.def("sample_chunk", &SampleChunk, "text"_a, "count"_a, "order"_a = "natural", py::kw_only(),
        "part"_a = 0, "name"_a = "-", "first_line"_a = 1, "locale"_a = py::none(),
        "any_length"_a = false, doc::kSampleChunk);
  m.def("choose_splitters", &ChooseSplitters, "samples"_a, "ranges"_a, py::kw_only(),
        "reverse"_a = false, doc::kChooseSplitters);
  m.def("sort_chunk", &SortChunk, "text"_a, "splitters"_a, "order"_a = "natural", py::kw_only(),
        "part"_a = 0, "name"_a = "-", "first_line"_a = 1, "reverse"_a = false,
        "locale"_a = py::none(), "any_length"_a = false, "threads"_a = py::none(), doc::kSortChunk);
  m.def("merge_sorted", &MergeSorted, "pieces"_a, "order"_a = "natural", py::kw_only(),
        "reverse"_a = false, "locale"_a = py::none(), doc::kMergeSorted);
}

}  // namespace vesmarin::python
