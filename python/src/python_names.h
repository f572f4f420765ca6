// Names from Python as bytes: a str is encoded as UTF-8 with surrogateescape
// (the bytes os.listdir decoded it from), a bytes object is taken as it is.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vesmarin::python {

// The bytes of one name; valid as long as `name` lives and `keep` (where the
// encoding went, when one was made) lives. Throws TypeError for anything but
// str and bytes, and the codec's UnicodeEncodeError (a ValueError) for a
// surrogate that surrogateescape cannot map.
std::string_view NameBytes(pybind11::handle name, pybind11::object& keep);

// The names of an iterable held for a sort: a reference to each object of
// its own, so that no other code can free one while the GIL is released,
// and their bytes.
class HeldNames {
 public:
  explicit HeldNames(const pybind11::handle& names);
  ~HeldNames();
  HeldNames(const HeldNames&) = delete;
  HeldNames& operator=(const HeldNames&) = delete;

  const std::vector<std::string_view>& Views() const noexcept { return views_; }
  pybind11::handle Object(std::size_t position) const { return objects_[position]; }
  std::size_t Size() const noexcept { return views_.size(); }

  // The objects in the order of `positions`, each position once: a list
  // that takes over the references held, which the names give up.
  pybind11::list TakeInOrder(const std::vector<std::uint32_t>& positions);

 private:
  void HoldEach(PyObject* const* items, std::size_t size);

  std::vector<PyObject*> objects_;  // owned references, until taken
  std::vector<pybind11::object> encoded_;
  std::vector<std::string_view> views_;
};

}  // namespace vesmarin::python
