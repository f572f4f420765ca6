import os
from typing import Iterable, Literal, TypeVar

Name = TypeVar("Name", str, bytes)
Order = Literal["natural", "collation"]

KEY_FORMAT: int

class ConvertError(ValueError):
    name: str | bytes | None
    index: int | None

def natural_key(name: str | bytes, *, any_length: bool = ...) -> bytes: ...
def collation_key(name: str | bytes, locale: str | None = ...) -> bytes: ...
def keys(
    names: Iterable[str | bytes],
    order: Order = ...,
    *,
    locale: str | None = ...,
    any_length: bool = ...,
) -> list[bytes]: ...
def position_keys(
    names: Iterable[str | bytes],
    part: int,
    first_line: int,
    order: Order = ...,
    *,
    locale: str | None = ...,
    any_length: bool = ...,
) -> list[bytes]: ...
def sorted(
    names: Iterable[Name],
    order: Order = ...,
    *,
    reverse: bool = ...,
    stable: bool = ...,
    locale: str | None = ...,
    any_length: bool = ...,
) -> list[Name]: ...
def split_lines(text: bytes) -> list[bytes]: ...
def sample_chunk(
    text: bytes,
    count: int,
    order: Order = ...,
    *,
    part: int = ...,
    name: str | bytes = ...
    first_line: int = ...,
    locale: str | None = ...,
    any_length: bool = ...,
) -> list[tuple[bytes, int]]: ...
def choose_splitters(
    samples: Iterable[tuple[bytes, int]], ranges: int, *, reverse: bool = ...
) -> list[tuple[bytes, int]]: ...
def sort_chunk(
    text: bytes,
    splitters: Iterable[tuple[bytes, int]],
    order: Order = ...,
    *,
    part: int = ...,
    name: str | bytes = ...,
    first_line: int = ...,
    reverse: bool = ...,
    locale: str | None = ...,
    any_length: bool = ...,
    threads: int | None = ...,
    budget: int | None = ...,
    temp_dir: str | bytes | os.PathLike[str] | None = ...,
) -> list[bytes]: ...
def merge_sorted(
    pieces: Iterable[bytes],
    order: Order = ...,
    *,
    reverse: bool = ...,
    locale: str | None = ...,
    threads: int | None = ...,
    budget: int | None = ...,
) -> bytes: ...
def merge_sorted_to_file(
    pieces: Iterable[bytes],
    path: str | bytes | os.PathLike[str],
    order: Order = ...,
    *,
    reverse: bool = ...,
    locale: str | None = ...,
    threads: int | None = ...,
    budget: int | None = ...,
) -> int: ...
def order_version(order: Order = ..., locale: str | None = ...) -> str: ...
