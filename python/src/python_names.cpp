#include "python_names.h"

#include <string>

#include "interruptible.h"

namespace py = pybind11;

namespace vesmarin::python {

std::string_view NameBytes(py::handle name, py::object& keep) {
  PyObject* object = name.ptr();
  if (PyBytes_Check(object)) {
    return {PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object))};
  }
  if (PyUnicode_Check(object)) {
    // ASCII is its own UTF-8, stored in the object.
    if (PyUnicode_IS_COMPACT_ASCII(object)) {
      return {static_cast<const char*>(PyUnicode_DATA(object)),
              static_cast<std::size_t>(PyUnicode_GET_LENGTH(object))};
    }
    // The UTF-8 the str caches (none to make for ASCII); a str holding
    // escaped bytes has none and is encoded apart.
    Py_ssize_t size = 0;
    if (const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size)) {
      return {utf8, static_cast<std::size_t>(size)};
    }
    PyErr_Clear();
    keep = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(object, "utf-8", "surrogateescape"));
    if (!keep) throw py::error_already_set();
    return {PyBytes_AS_STRING(keep.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(keep.ptr()))};
  }
  throw py::type_error(std::string("a name must be str or bytes, not ") + Py_TYPE(object)->tp_name);
}

HeldNames::HeldNames(const py::handle& names) {
  if (PyUnicode_Check(names.ptr()) || PyBytes_Check(names.ptr())) {
    throw py::type_error("names must be an iterable of str or bytes, not one str or bytes");
  }
  // A list or tuple as it is; anything else made one.
  const auto sequence = py::reinterpret_steal<py::object>(PySequence_Fast(names.ptr(), "names"));
  if (!sequence) {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      throw py::type_error(std::string("names must be an iterable of str or bytes, not ") +
                           Py_TYPE(names.ptr())->tp_name);
    }
    throw py::error_already_set();
  }
  const auto size = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence.ptr()));
  PyObject** items = PySequence_Fast_ITEMS(sequence.ptr());
  objects_.reserve(size);
  views_.reserve(size);
  // A constructor that throws runs no destructor: the references taken so
  // far are given back here.
  try {
    HoldEach(items, size);
  } catch (...) {
    for (PyObject* object : objects_) Py_DECREF(object);
    throw;
  }
}

void HeldNames::HoldEach(PyObject* const* items, std::size_t size) {
  constexpr std::size_t kAhead = 16;  // objects lie apart: fetch ahead
  for (std::size_t k = 0; k < size; ++k) {
    CheckSignalsAt(k);
    if (k + kAhead < size) __builtin_prefetch(items[k + kAhead]);
    const py::handle name(items[k]);
    py::object keep;
    try {
      views_.push_back(NameBytes(name, keep));
    } catch (const py::type_error&) {
      throw py::type_error(std::string("names[") + std::to_string(k) +
                           "] must be str or bytes, not " + Py_TYPE(name.ptr())->tp_name);
    }
    objects_.push_back(name.inc_ref().ptr());
    if (keep) encoded_.push_back(std::move(keep));
  }
}

HeldNames::~HeldNames() {
  for (PyObject* object : objects_) Py_XDECREF(object);
}

py::list HeldNames::TakeInOrder(const std::vector<std::uint32_t>& positions) {
  // Items not yet set are NULL, which the list's end takes.
  py::list result(positions.size());
  for (std::size_t k = 0; k < positions.size(); ++k) {
    CheckSignalsAt(k);
    PyObject*& object = objects_[positions[k]];
    PyList_SET_ITEM(result.ptr(), static_cast<Py_ssize_t>(k), object);
    object = nullptr;
  }
  return result;
}

}  // namespace vesmarin::python
