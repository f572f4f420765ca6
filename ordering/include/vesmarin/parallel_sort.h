// Fast forms of the string list's two sorts for long lists: the same quicksort
// steps, so the same result byte for byte, with a key made once per name and
// the parts of each partition pass sorted on several threads.
//
// The first partition pass over the whole list runs on the calling thread and
// compares every name; only the two parts it leaves are sorted in parallel.
// A name whose number does not convert therefore fails in that first pass,
// with the very error the sequential sort raises.
#pragma once

namespace vesmarin {

class TStringList;

// Sorts `list` as list.CustomSort(CustomCompare) does and raises the same
// EConvertError. On an error the list keeps its order.
// `threads` 0 uses every core of the machine.
void ParallelCustomSort(TStringList& list, unsigned threads = 0);

// Sorts `list` as list.Sort() does, with a collation sort key made once per
// name. Where a key cannot be made (a name too long for the collation), it
// sorts with list.Sort() itself, so that failed comparisons count as before.
void ParallelDefaultSort(TStringList& list, unsigned threads = 0);

}  // namespace vesmarin
