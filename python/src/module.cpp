// vesmarin._vesmarin: both orders of file names for Python. Keys are the
// byte keys of docs/sort-key.md; sorted() is vesmarin-sort's engine, run on
// every core with the GIL released. The package vesmarin (vesmarin/
// __init__.py) re-exports it with the documentation users read.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chunk_sort.h"
#include "docstrings.h"
#include "interruptible.h"
#include "order_choice.h"
#include "python_names.h"
#include "vesmarin/collation.h"
#include "vesmarin/exceptions.h"
#include "vesmarin/internal/stop_check.h"
#include "vesmarin/line_ends.h"
#include "vesmarin/name_compare.h"
#include "vesmarin/name_sort.h"
#include "vesmarin/reverse_order.h"
#include "vesmarin/sort_key.h"

namespace py = pybind11;
using namespace vesmarin;
using namespace vesmarin::python;
namespace doc = vesmarin::python::doc;

namespace {

// vesmarin.ConvertError, a ValueError; set when the module is made.
PyObject* convertErrorType = nullptr;

// Raises ConvertError with the library's message as the tool shortens it (a
// long run as its first digits and its length; the tool's, without the
// place), and the name and its position among the names when known: the
// name holds the run whole.
[[noreturn]] void RaiseConvertError(const EConvertError& error, py::handle name, py::object index) {
  py::object exception = py::reinterpret_borrow<py::object>(convertErrorType)(error.ShortMessage());
  exception.attr("name") = name ? py::reinterpret_borrow<py::object>(name) : py::none();
  exception.attr("index") = index;
  PyErr_SetObject(convertErrorType, exception.ptr());
  throw py::error_already_set();
}

py::bytes Bytes(std::string_view bytes) {
  return py::bytes(bytes.data(), bytes.size());
}

// The natural order's key, after the strict check unless any length.
py::bytes NaturalKeyOf(std::string_view name, py::handle object, NumberLimit numbers,
                       py::object index) {
  if (numbers == NumberLimit::kInt32) {
    try {
      CheckNaturalNumber(name);
    } catch (const EConvertError& error) {
      RaiseConvertError(error, object, std::move(index));
    }
  }
  std::array<std::uint8_t, 512> small;
  if (NaturalSortKeyBound(name.size()) <= small.size()) {
    const std::size_t length = NaturalSortKey(name, small.data(), small.size());
    return Bytes({reinterpret_cast<const char*>(small.data()), length});
  }
  return Bytes(NaturalSortKey(name));
}

// Collation keys are made with the GIL held, from collations kept open.
CollationCache& Collations() {
  static CollationCache* cache = new CollationCache();  // lives as long as the interpreter
  return *cache;
}

py::bytes NaturalKey(py::handle name, bool anyLength) {
  py::object keep;
  const std::string_view bytes = NameBytes(name, keep);
  return NaturalKeyOf(bytes, name, anyLength ? NumberLimit::kAnyLength : NumberLimit::kInt32,
                      py::none());
}

py::bytes CollationKey(py::handle name, const py::object& locale) {
  const OrderChoice choice = ChooseOrder("collation", locale, false);
  py::object keep;
  return Bytes(CollationSortKey(Collations().Get(choice.locale), NameBytes(name, keep)));
}

// The key of each name in `names`, a `tail` appended to each.
template <class Tail>
py::list KeysOf(const py::handle& names, const OrderChoice& choice, const Tail& tail) {
  const HeldNames held(names);
  const Collation* collation = choice.collation ? &Collations().Get(choice.locale) : nullptr;
  py::list keys(held.Size());
  std::string key;
  for (std::size_t k = 0; k < held.Size(); ++k) {
    CheckSignalsAt(k);
    const std::string_view name = held.Views()[k];
    if (collation) {
      key = CollationSortKey(*collation, name);
    } else {
      if (choice.numbers == NumberLimit::kInt32) {
        try {
          CheckNaturalNumber(name);
        } catch (const EConvertError& error) {
          RaiseConvertError(error, held.Object(k), py::int_(k));
        }
      }
      key = NaturalSortKey(name);
    }
    tail(key, k);
    PyList_SET_ITEM(keys.ptr(), static_cast<Py_ssize_t>(k), Bytes(key).release().ptr());
  }
  return keys;
}

py::list Keys(const py::handle& names, const std::string& order, const py::object& locale,
              bool anyLength) {
  return KeysOf(names, ChooseOrder(order, locale, anyLength), [](std::string&, std::size_t) {});
}

// Appends `value`'s `bytes` lowest bytes, highest first.
void AppendBigEndian(std::string& key, std::uint64_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
    key += static_cast<char>((value >> shift) & 0xFF);
  }
}

py::list PositionKeys(const py::handle& names, std::uint32_t part, std::uint64_t firstLine,
                      const std::string& order, const py::object& locale, bool anyLength) {
  return KeysOf(names, ChooseOrder(order, locale, anyLength),
                [part, firstLine](std::string& key, std::size_t k) {
                  key += '\0';
                  AppendBigEndian(key, part, 4);
                  AppendBigEndian(key, firstLine + k, 8);
                });
}

// The sort runs with the GIL released, on every core, and ends early with
// the handler's exception (KeyboardInterrupt) when a signal comes.
py::list Sorted(const py::handle& names, const std::string& order, bool reverse, bool stable,
                const py::object& locale, bool anyLength) {
  const OrderChoice choice = ChooseOrder(order, locale, anyLength);
  HeldNames held(names);
  const std::vector<std::string_view>& views = held.Views();
  std::vector<std::uint32_t> positions;
  if (choice.collation) {
    // A collation of its own: a key function may use the cached one
    // meanwhile on another thread.
    const std::unique_ptr<Collation> collation = MakeCollation(choice.locale, false, "UTF-8");
    RunInterruptibly([&](const std::atomic<bool>& stop) {
      const internal::StopCheck check(&stop);
      positions = CollationSortOrder(views, *collation, {0, stable, choice.numbers, &stop});
      if (reverse && stable) {
        // The pass that turns the groups round looks at the flag at each
        // comparison.
        positions = ReverseGroups(views, positions, [&](std::string_view a, std::string_view b) {
          check();
          return collation->Compare(a, b);
        });
      }
    });
  } else {
    try {
      RunInterruptibly([&](const std::atomic<bool>& stop) {
        const internal::StopCheck check(&stop);
        positions = NaturalSortOrder(views, {0, stable, choice.numbers, &stop});
        if (reverse && stable) {
          positions = ReverseGroups(views, positions, [&](std::string_view a, std::string_view b) {
            check();
            return CompareNames(a, b, choice.numbers);
          });
        }
      });
    } catch (const ENameConvertError& error) {
      RaiseConvertError(error, held.Object(error.Position()), py::int_(error.Position()));
    }
  }
  if (reverse && !stable) std::reverse(positions.begin(), positions.end());
  return held.TakeInOrder(positions);
}

// The lines of `text` by vesmarin-sort's rule (line_ends.h): CR LF, CR and
// LF each end one; a NUL byte is part of a line.
py::list SplitLines(const py::bytes& text) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(text.ptr(), &data, &size) != 0) throw py::error_already_set();
  const std::string_view view(data, static_cast<std::size_t>(size));
  py::list lines;
  ForEachLine(view, NulRule::kInLine, [&](std::size_t begin, std::size_t end, bool) {
    lines.append(Bytes(view.substr(begin, end - begin)));
  });
  return lines;
}

std::string OrderVersion(const std::string& order, const py::object& locale) {
  const OrderChoice choice = ChooseOrder(order, locale, false);
  if (!choice.collation) return "vesmarin custom key format " + std::to_string(kNaturalKeyFormat);
  return Collations().Get(choice.locale).Version();
}

}  // namespace

PYBIND11_MODULE(_vesmarin, m) {
  m.doc() = "Both orders of file names; see the package vesmarin.";
  // The docstrings start with their own signatures.
  py::options options;
  options.disable_function_signatures();
  convertErrorType = PyErr_NewException("vesmarin.ConvertError", PyExc_ValueError, nullptr);
  if (convertErrorType == nullptr) throw py::error_already_set();
  // Where no name is known (an error the translator below raises), these.
  py::handle(convertErrorType).attr("name") = py::none();
  py::handle(convertErrorType).attr("index") = py::none();
  m.add_object("ConvertError", py::handle(convertErrorType));
  // The library's other errors: a collation that cannot be opened, a sort
  // whose comparisons fail, more names than a sort takes.
  py::register_exception_translator([](std::exception_ptr raised) {
    try {
      if (raised) std::rethrow_exception(raised);
    } catch (const EConvertError& error) {
      PyErr_SetString(convertErrorType, error.ShortMessage().c_str());
    } catch (const Exception& error) {
      PyErr_SetString(PyExc_RuntimeError, error.Message().c_str());
    }
  });
  m.attr("KEY_FORMAT") = kNaturalKeyFormat;

  using namespace pybind11::literals;
  m.def("natural_key", &NaturalKey, "name"_a, py::kw_only(), "any_length"_a = false,
        doc::kNaturalKey);
  m.def("collation_key", &CollationKey, "name"_a, "locale"_a = py::none(), doc::kCollationKey);
  m.def("keys", &Keys, "names"_a, "order"_a = "natural", py::kw_only(), "locale"_a = py::none(),
        "any_length"_a = false, doc::kKeys);
  m.def("position_keys", &PositionKeys, "names"_a, "part"_a, "first_line"_a, "order"_a = "natural",
        py::kw_only(), "locale"_a = py::none(), "any_length"_a = false, doc::kPositionKeys);
  m.def("sorted", &Sorted, "names"_a, "order"_a = "natural", py::kw_only(), "reverse"_a = false,
        "stable"_a = false, "locale"_a = py::none(), "any_length"_a = false, doc::kSorted);
  m.def("split_lines", &SplitLines, "text"_a, doc::kSplitLines);
  AddChunkSort(m, convertErrorType);
  m.def("order_version", &OrderVersion, "order"_a = "natural", "locale"_a = py::none(),
        doc::kOrderVersion);
}
