// Names from Python as bytes: a str is encoded as UTF-8 with surrogateescape
// (the bytes os.listdir decoded it from), a bytes object is taken as it is.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace vesmarin::python {

// The bytes of one name; valid as long as `name` lives and `keep` (where the
// encoding went, when one was made) lives. Throws TypeError for anything but
// str and bytes, and the codec's UnicodeEncodeError (a ValueError) for a
// surrogate that surrogateescape cannot map.
std::string_view NameBytes(pybind11::handle name, pybind11::object& keep);

// A list of names held for a sort: the objects, in a list of their own that
// no other code can change while the GIL is released, and their bytes.
class HeldNames {
 public:
  explicit HeldNames(const pybind11::handle& names);

  const std::vector<std::string_view>& Views() const noexcept { return views_; }
  pybind11::handle Object(std::size_t position) const {
    return PyList_GET_ITEM(list_.ptr(), static_cast<Py_ssize_t>(position));
  }
  std::size_t Size() const noexcept { return views_.size(); }

 private:
  pybind11::list list_;
  std::vector<pybind11::object> encoded_;
  std::vector<std::string_view> views_;
};

}  // namespace vesmarin::python
