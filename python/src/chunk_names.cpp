/*
 * Turns a chunk of bytes from Python into line views, record keys and a sorted order of line
 * indexes. LinesOf cuts the chunk, CheckNumbers raises the Python error for an oversized number,
 * and Keys, ThreadKeys or OrderOf then work in the collation or the natural order that the choice
 * names. The views copy nothing, so the bytes behind them must outlive them. The remaining
 * functions turn optional Python arguments into plain values, with None mapped to a default.
 */
#include "chunk_names.h"

#include <cstdlib>

#include "vesmarin/cores.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/external/run_layout.h"
#include "vesmarin/internal/stop_check.h"
#include "vesmarin/line_ends.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/reverse_order.h"
#include "vesmarin/sort_key.h"

namespace py = pybind11;

namespace vesmarin::python {
namespace {

// Borrowed: no reference is taken, so the type must be set before the first RaiseTooLarge and stay
// alive afterwards.
PyObject* convertErrorType = nullptr;

// ConvertError for the number of line `line` of the chunk: the message names
// the chunk and the line as vesmarin-sort does ("FILE:LINE: ...").
[[noreturn]] void RaiseTooLarge(const EConvertError& error, const ChunkPlace& place,
                                std::string_view name, std::size_t line) {
  py::object shown = place.name;
  // Bytes that are not UTF-8 become lone surrogates, so a badly encoded file name cannot replace
  // the number's error with a decoding error.
  if (PyBytes_Check(shown.ptr())) shown = shown.attr("decode")("utf-8", "surrogateescape");
  const py::object message =
      py::str("{}:{}: {}").format(shown, place.firstLine + line, error.Message());
  py::object exception = py::reinterpret_borrow<py::object>(convertErrorType)(message);
  exception.attr("name") = py::bytes(name.data(), name.size());
  exception.attr("index") = py::int_(line);
  PyErr_SetObject(convertErrorType, exception.ptr());
  throw py::error_already_set();
}

}  // namespace

void SetConvertErrorType(PyObject* type) {
  convertErrorType = type;
}

std::string_view BytesOf(const py::handle& text, const char* what) {
  if (!PyBytes_Check(text.ptr())) {
    throw py::type_error(std::string(what) + " must be bytes, not " + Py_TYPE(text.ptr())->tp_name);
  }
  return {PyBytes_AS_STRING(text.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(text.ptr()))};
}

std::vector<std::string_view> LinesOf(std::string_view text) {
  // Also keeps line indexes within the std::uint32_t that OrderOf returns.
  if (text.size() > 2147483647) throw py::value_error("a chunk holds at most 2147483647 bytes");
  std::vector<std::string_view> lines;
  ForEachLine(text, NulRule::kInLine, [&](std::size_t begin, std::size_t end, bool) {
    lines.push_back(text.substr(begin, end - begin));
  });
  return lines;
}

void CheckNumbers(const std::vector<std::string_view>& names, const OrderChoice& choice,
                  const ChunkPlace& place, std::size_t lineBase) {
  if (choice.collation || choice.numbers != NumberLimit::kInt32) return;
  // names.size() stands for "none found". The scan runs without the GIL and just notes the first
  // bad index, since building the Python exception needs the GIL back.
  std::size_t bad = names.size();
  {
    py::gil_scoped_release release;
    for (std::size_t k = 0; k < names.size() && bad == names.size(); ++k) {
      if (!NaturalNumberFits(names[k])) bad = k;
    }
  }
  if (bad == names.size()) return;
  try {
    // Called for its exception, which carries the message.
    CheckNaturalNumber(names[bad]);
  } catch (const EConvertError& error) {
    RaiseTooLarge(error, place, names[bad], lineBase + bad);
  }
}

Keys::Keys(const OrderChoice& choice)
    : collation_(choice.collation ? MakeCollation(choice.locale, false, "UTF-8") : nullptr) {}

void Keys::Of(std::string_view name, std::string& key) const {
  if (collation_) {
    external::CollationRecordKey(*collation_, name, key);
  } else {
    external::NaturalRecordKey(name, key);
  }
}

ThreadKeys::ThreadKeys(const Keys& keys, unsigned threads, const std::atomic<bool>* stop)
    : collations_(threads), stop_(stop) {
  if (keys.collation() == nullptr) return;
  // One clone per slice, so that threads share no collation; in the natural order the pointers
  // stay null, which Of tests. A slice must be below `threads`.
  for (auto& own : collations_) own = keys.collation()->Clone();
}

void ThreadKeys::Of(unsigned slice, std::uint32_t line, std::string_view name,
                    std::string& key) const {
  internal::StopCheck(stop_).At(line);
  if (collations_[slice]) {
    external::CollationRecordKey(*collations_[slice], name, key);
  } else {
    external::NaturalRecordKey(name, key);
  }
}

std::vector<std::uint32_t> OrderOf(const std::vector<std::string_view>& names, const Keys& keys,
                                   bool reverse, unsigned threads, const std::atomic<bool>* stop) {
  // No number is refused here: a caller wanting the 32-bit limit runs CheckNumbers first.
  const NameSortSettings settings{threads, true, NumberLimit::kAnyLength, stop};
  const Collation* collation = keys.collation();
  std::vector<std::uint32_t> order = collation ? CollationSortOrder(names, *collation, settings)
                                               : NaturalSortOrder(names, settings);
  if (!reverse) return order;
  // The pass that turns the groups round looks at the flag at each comparison.
  const internal::StopCheck check(stop);
  // Must compare as the sort above did, or the groups of equal names would be cut elsewhere.
  return ReverseGroups(names, order, [collation, &check](std::string_view a, std::string_view b) {
    check();
    return collation ? collation->Compare(a, b) : CompareNames(a, b, NumberLimit::kAnyLength);
  });
}

unsigned ThreadsOf(const py::object& threads) {
  if (threads.is_none()) return 0;  // the library's default
  const long count = threads.cast<long>();
  // Tested before the cast, which would turn -1 into a huge count.
  if (count < 0) throw py::value_error("threads must be 0 or more, or None");
  return static_cast<unsigned>(count);
}

unsigned ThreadsToRun(unsigned threads) {
  return threads > 0 ? threads : AvailableCores();
}

std::uint64_t BudgetOf(const py::object& budget) {
  if (budget.is_none()) return 0;
  const long long bytes = budget.cast<long long>();
  // An explicit 0 is refused, as 0 is what None returns.
  if (bytes < 1) throw py::value_error("budget must be 1 byte or more, or None");
  return static_cast<std::uint64_t>(bytes);
}

std::string TempFolderOf(const py::object& folder) {
  if (!folder.is_none()) {
    // os.fsencode takes str, bytes or a path object and gives the file system's own bytes.
    return py::bytes(py::module_::import("os").attr("fsencode")(folder)).cast<std::string>();
  }
  const char* tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

}  // namespace vesmarin::python
