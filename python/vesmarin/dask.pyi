from typing import Any, Callable, Literal, Sequence

import dask.bag
import dask.dataframe

KEY_COLUMN: str
SAMPLES_PER_PARTITION: int
SAMPLES_PER_RANGE: int

def sample_sort(
    client: Any,
    read: Callable[[Any, bool], tuple[bytes, str, int | None]],
    chunks: Sequence[Any],
    write: Callable[[Any, bytes], None] | None,
    outputs: Sequence[Any],
    *,
    order: Literal["natural", "collation"] = ...,
    reverse: bool = ...,
    locale: str | None = ...,
    any_length: bool = ...,
    threads: int | None = ...,
    merges: int | None = ...,
    progress: Callable[[list[Any]], None] | None = ...,
    budget: int | None = ...,
) -> int: ...

def sort_names(
    collection: dask.bag.Bag | dask.dataframe.Series | dask.dataframe.DataFrame,
    column: str | None = ...,
    order: Literal["natural", "collation"] = ...,
    *,
    locale: str | None = ...,
    any_length: bool = ...,
    npartitions: int | None = ...,
) -> dask.dataframe.DataFrame: ...
def sort_keyed(
    frame: dask.dataframe.DataFrame, npartitions: int | None = ...
) -> dask.dataframe.DataFrame: ...
def sampled_divisions(frame: dask.dataframe.DataFrame, npartitions: int) -> tuple[bytes, ...]: ...
