// The docstrings of the sample sort's steps (chunk_sort.h), as help() shows
// them.
#pragma once

namespace vesmarin::python::doc {

inline constexpr const char* kSampleChunk =
    R"(sample_chunk(text, count, order="natural", *, part=0, name="-", first_line=1, locale=None, any_length=False) -> list[tuple[bytes, int]]

`count` names taken evenly from the chunk `text` (bytes, one name a line;
CR LF, a lone CR and a lone LF end lines), each as its record key and its
input position: `part` (the chunk's place among all chunks, in input
order) in the high 32 bits, its line in the chunk in the low. For
choose_splitters. Checks the whole chunk first: ConvertError, its message
"NAME:LINE: ...", for a first number above 2147483647 unless any_length,
LINE counting from first_line.)";

// With no samples the list is empty whatever `ranges` is, and sort_chunk then returns a single
// piece, so a caller can't count on `ranges` pieces. A `ranges` of 0 raises ValueError.
inline constexpr const char* kChooseSplitters =
    R"(choose_splitters(samples, ranges, *, reverse=False) -> list[tuple[bytes, int]]

The samples of all chunks (sample_chunk's) sorted by key, then position,
and ranges - 1 of them taken evenly: the splitters that cut the merged
order into `ranges` ranges of about equal size, also where many names are
equal. None when there are no samples.)";

// The splitters must come from the same order and locale and be chosen with the same `reverse`,
// since the cuts are found by halving the sorted names. A text above 2147483647 bytes raises
// ValueError.
inline constexpr const char* kSortChunk =
    R"(sort_chunk(text, splitters, order="natural", *, part=0, name="-", first_line=1, reverse=False, locale=None, any_length=False, threads=None, budget=None, temp_dir=None) -> list[bytes]

The names of the chunk `text` (as sample_chunk reads them) sorted as
vesmarin-sort --stable sorts them (equal names in input order, also when
reversed), cut by the splitters into len(splitters) + 1 pieces: piece r
holds the names at or after splitter r - 1 and before splitter r, by key
then position, each name followed by LF. Runs on `threads` threads (None
or 0: the library's default) with the GIL released. ConvertError as
sample_chunk raises it.

With `budget` (bytes), a chunk whose sort would take more beside its text
is sorted as vesmarin-sort -S sorts: a part that fits at a time, each part
written as a sorted run to an unlinked file in `temp_dir` (None: $TMPDIR,
else /tmp), the runs merged and cut into the pieces. OSError where a run
cannot be written; no run file outlives the call.)";

// A piece holds names without their input positions, so the order of the list is all that keeps
// equal names stable.
inline constexpr const char* kMergeSorted =
    R"(merge_sorted(pieces, order="natural", *, reverse=False, locale=None, threads=None, budget=None) -> bytes

The sorted pieces (bytes, each name followed by LF, as sort_chunk makes
them) merged into one, equal names in the order of their pieces, as
vesmarin-sort -m --stable merges sorted files; give the pieces of one
range in input order. Runs on `threads` threads (None or 0: as many as the
process may use) with the GIL released, each merging a range of the
output at a time: `budget` (bytes, None: no bound) caps what those ranges
hold together, beside the pieces and the result.)";

// `path` stands before `order` here, so merge_sorted's positional arguments don't carry over
// unchanged.
inline constexpr const char* kMergeSortedToFile =
    R"(merge_sorted_to_file(pieces, path, order="natural", *, reverse=False, locale=None, threads=None, budget=None) -> int

merge_sorted's names written to the file `path` (made or emptied) as they
are merged, never held whole; the number of names. OSError, and no file,
where it cannot be written.)";

}  // namespace vesmarin::python::doc
