from typing import Literal

import dask.bag
import dask.dataframe

KEY_COLUMN: str
SAMPLES_PER_PARTITION: int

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
