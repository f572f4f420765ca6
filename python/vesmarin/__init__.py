"""Both orders of file names: natural and the locale's collation.

In the natural order the first run of ASCII digits in a name counts by its
value and a-z rank as A-Z, so that A2.gif comes before A10.gif and A11.gif
before A100A.gif; the collation order is a locale's (ICU), letter case
ignored. Both are vesmarin-sort's orders, and give its results.

    import vesmarin
    vesmarin.sorted(names)                        # vesmarin-sort
    vesmarin.sorted(names, stable=True)           # vesmarin-sort --stable
    sorted(names, key=vesmarin.natural_key)       # any sort, by byte keys
    df.sort_values("name", key=vesmarin.key_series)          # pandas
    key = vesmarin.keygen(key=lambda row: row[0]) # like natsort_keygen

Names are str or bytes; a str is encoded as UTF-8 with surrogateescape, so
that the names os.listdir gives, undecodable bytes included, sort by their
bytes and come back as they were given.
"""

import sys

from ._vesmarin import (
    KEY_FORMAT,
    ConvertError,
    choose_splitters,
    collation_key,
    keys,
    merge_sorted,
    merge_sorted_to_file,
    natural_key,
    order_version,
    position_keys,
    sample_chunk,
    sort_chunk,
    sorted,
    split_lines,
)

__all__ = [
    "KEY_FORMAT",
    "ConvertError",
    "choose_splitters",
    "collation_key",
    "key_series",
    "keygen",
    "keys",
    "merge_sorted",
    "merge_sorted_to_file",
    "natural_key",
    "order_version",
    "position_keys",
    "sample_chunk",
    "sort_chunk",
    "sorted",
    "split_lines",
]


def keygen(key=None, order="natural", *, locale=None, any_length=False):
    """A key function for sorted(), list.sort(), min() and the like, as
    natsort_keygen makes one: the natural (or "collation") key of each item,
    or of key(item) when `key` is given. Given a pandas Series, it returns
    the Series of keys, so that it also serves df.sort_values(key=...)."""
    if key is not None and not callable(key):
        raise TypeError(f"key must be callable or None, not {type(key).__name__}")
    if order == "natural":
        def make(name):
            return natural_key(name, any_length=any_length)
    elif order == "collation":
        def make(name):
            return collation_key(name, locale)
    else:
        raise ValueError(f"order must be 'natural' or 'collation', not {order!r}")
    if locale is not None:
        order_version(order, locale)  # checks the locale now, not at the first name

    def sort_key(item):
        if _is_series(item):
            return key_series(item if key is None else item.map(key), order,
                              locale=locale, any_length=any_length)
        return make(item if key is None else key(item))

    return sort_key


def key_series(series, order="natural", *, locale=None, any_length=False):
    """The keys of a pandas Series of names as a Series of bytes with the same
    index, made in one call: df.sort_values("name", key=vesmarin.key_series)."""
    import pandas

    made = keys(series.tolist(), order, locale=locale, any_length=any_length)
    return pandas.Series(made, index=series.index, name=series.name, dtype=object)


def _is_series(item):
    # pandas is imported only by those who use it.
    pandas = sys.modules.get("pandas")
    return pandas is not None and isinstance(item, pandas.Series)
