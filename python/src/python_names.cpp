#include "python_names.h"

#include <string>

namespace py = pybind11;

namespace vesmarin::python {

std::string_view NameBytes(py::handle name, py::object& keep) {
  PyObject* object = name.ptr();
  if (PyBytes_Check(object)) {
    return {PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object))};
  }
  if (PyUnicode_Check(object)) {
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
  list_ = py::reinterpret_steal<py::list>(PySequence_List(names.ptr()));
  if (!list_) {
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
      PyErr_Clear();
      throw py::type_error(std::string("names must be an iterable of str or bytes, not ") +
                           Py_TYPE(names.ptr())->tp_name);
    }
    throw py::error_already_set();
  }
  const auto size = static_cast<std::size_t>(PyList_GET_SIZE(list_.ptr()));
  views_.reserve(size);
  for (std::size_t k = 0; k < size; ++k) {
    const py::handle name(PyList_GET_ITEM(list_.ptr(), static_cast<Py_ssize_t>(k)));
    py::object keep;
    try {
      views_.push_back(NameBytes(name, keep));
    } catch (const py::type_error&) {
      throw py::type_error(std::string("names[") + std::to_string(k) +
                           "] must be str or bytes, not " + Py_TYPE(name.ptr())->tp_name);
    }
    if (keep) encoded_.push_back(std::move(keep));
  }
}

}  // namespace vesmarin::python
