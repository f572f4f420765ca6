// Sorted pieces merged into one range, as vesmarin-sort -m --stable merges
// sorted files: into one bytes object, or streamed into a file so that the
// merged range is never held whole. Both on several threads: the merged
// order cut into ranges at names sampled from the pieces (the library's
// range plan), the ranges merged side by side by the library's ranged merge,
// a round at a time, and handed on in order.
#pragma once

#include <pybind11/pybind11.h>

namespace vesmarin::python {

// Adds merge_sorted and merge_sorted_to_file to `m`.
void AddPieceMerge(pybind11::module_& m);

}  // namespace vesmarin::python
