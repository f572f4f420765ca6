from typing import Any, Callable, overload

import pandas

from ._vesmarin import (
    KEY_FORMAT as KEY_FORMAT,
    ConvertError as ConvertError,
    Order,
    choose_splitters as choose_splitters,
    collation_key as collation_key,
    keys as keys,
    merge_sorted as merge_sorted,
    merge_sorted_to_file as merge_sorted_to_file,
    natural_key as natural_key,
    order_version as order_version,
    position_keys as position_keys,
    sample_chunk as sample_chunk,
    sort_chunk as sort_chunk,
    sorted as sorted,
    split_lines as split_lines,
)

class _SortKey:
    @overload
    def __call__(self, item: pandas.Series) -> pandas.Series: ...
    @overload
    def __call__(self, item: Any) -> bytes: ...

def keygen(
    key: Callable[[Any], str | bytes] | None = ...,
    order: Order = ...,
    *,
    locale: str | None = ...,
    any_length: bool = ...,
) -> _SortKey: ...
def key_series(
    series: pandas.Series,
    order: Order = ...,
    *,
    locale: str | None = ...,
    any_length: bool = ...,
) -> pandas.Series: ...
