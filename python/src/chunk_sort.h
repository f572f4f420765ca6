// The engine's steps of a sample sort on a cluster, for Python: a chunk of
// names (one buffer of lines) sampled for splitters, sorted and cut by them
// into contiguous sorted pieces, and pieces merged into one range, each on
// the library's keys and record merge, with the GIL released.
#pragma once

#include <pybind11/pybind11.h>

namespace vesmarin::python {

// Adds sample_chunk, choose_splitters, sort_chunk and merge_sorted to `m`;
// `convertError` is vesmarin.ConvertError.
void AddChunkSort(pybind11::module_& m, PyObject* convertError);

}  // namespace vesmarin::python
