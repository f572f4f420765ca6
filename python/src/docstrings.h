// The docstrings of the extension's functions, as help() shows them.
#pragma once

namespace vesmarin::python::doc {

// The format number is written out here and in kOrderVersion, while KEY_FORMAT and order_version()
// take it from kNaturalKeyFormat, so the texts must change with that constant. ConvertError from
// this function carries the name, with None as its `index`.
inline constexpr const char* kNaturalKey = R"(natural_key(name, *, any_length=False) -> bytes

The natural order's sort key of `name` (str or bytes; a str is encoded as
UTF-8 with surrogateescape). Keys compare as bytes do in the order of the
names: the first run of ASCII digits counts by its value, a-z rank as A-Z
(A2.gif < A10.gif). Names that compare equal have equal keys. The bytes are
key format 1 (docs/sort-key.md), the same in every release.

    sorted(names, key=vesmarin.natural_key)

A first number above 2147483647 raises ConvertError, as vesmarin-sort does,
unless any_length is true; the key then orders it by its value.)";

// There is no any_length because the number check belongs to the natural order; collation keys are
// made without it.
inline constexpr const char* kCollationKey = R"(collation_key(name, locale=None) -> bytes

The collation order's sort key of `name` (str or bytes, read as UTF-8):
ICU's collation of `locale` ("sv_SE", "de"; None for the user's, from
LC_ALL, LC_COLLATE or LANG; "", "C", "root" or "und" for the root
collation), letter case ignored, as vesmarin-sort --order=collation sorts.
Keys hold for one ICU version (order_version()). ValueError for a locale
ICU would only replace by a fallback ("sv_SW"), as vesmarin-sort refuses
it.)";

// Each name is checked just before its key is made, so `index`, counted from 0, is the first name
// that breaks the rule, and no partial list is returned.
inline constexpr const char* kKeys =
    R"(keys(names, order="natural", *, locale=None, any_length=False) -> list[bytes]

The key of each name of the iterable `names` at once, natural_key's or
collation_key's as `order` says ("natural" or "collation"). ConvertError
carries the position of the name as its `index`.)";

// The tail is 13 bytes. With part=1 and first_line=10, the third name's key is followed by 00,
// then 00 00 00 01, then seven 00 bytes and 0C (10 + 2 = 12). Highest byte first makes comparing
// bytes the same as comparing the numbers.
inline constexpr const char* kPositionKeys =
    R"(position_keys(names, part, first_line, order="natural", *, locale=None, any_length=False) -> list[bytes]

For a sort on one bytes column that gives a stable sort's order: each name's
key, a 00 byte, `part` in 4 bytes and first_line plus the name's position in
8 bytes, both highest byte first. Keys never hold 00 after their last part,
so these values rank by key, then part, then line.)";

// With stable=True, reversing turns round the groups of equal names but not the names within them:
// a1, A1, b becomes b, a1, A1. Without it the whole result is reversed, ties included, giving b,
// A1, a1 from that same sorted order.
inline constexpr const char* kSorted =
    R"(sorted(names, order="natural", *, reverse=False, stable=False, locale=None, any_length=False) -> list

The names of the iterable `names` (str or bytes, as given) in the natural
order or ("collation") the locale's collation order with letter case
ignored: the result of vesmarin-sort with the same options, the order of
names that compare equal included (their input order with stable=True,
also when reversed). Sorts on every core with the GIL released.

ConvertError (a ValueError) for a first number above 2147483647 unless
any_length, with the name and its position in the input as `name` and
`index`; TypeError for a name that is not str or bytes; ValueError for an
unknown order or a locale without a collation; MemoryError when memory runs
out.)";

// A NUL byte doesn't end a line here but stays part of it.
inline constexpr const char* kSplitLines = R"(split_lines(text) -> list[bytes]

The lines of `text` (bytes) as vesmarin-sort reads names: CR LF, a lone CR
and a lone LF each end a line, the last line needs no line end.)";

inline constexpr const char* kOrderVersion = R"(order_version(order="natural", locale=None) -> str

What the order's keys hold for, to store beside a column of keys: "vesmarin
custom key format 1", or the collation's ICU and collator versions.)";

}  // namespace vesmarin::python::doc
