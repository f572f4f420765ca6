"""Names ordered on a Dask cluster: a sample sort of whole buffers
(sample_sort, which vesmarin.sort_folder uses), and a sample sort of the
rows of a collection (sort_names).

In sort_names each name gets one bytes value: its sort key (natural or
collation, as vesmarin.keys makes it), a 00 byte, then its input position
(the partition and the row in it, 4 and 8 bytes, highest byte first). No
two values are equal, and they rank by key, then position: vesmarin-sort
--stable's order, whatever the partitions. Divisions sampled from them cut
each partition's rows into ranges, in one task a partition; each range's
rows, in input order, are sorted by the engine's stable sort of their
names, which is the order of those values, and indexed by them.

    import dask.bag, vesmarin.dask
    names = dask.bag.from_sequence(["a10", "A2", "a1"], npartitions=2)
    vesmarin.dask.sort_names(names).compute()["name"].tolist()  # a1 A2 a10
"""

import bisect
import functools

from ._dependencies import require

# Without them, one line naming the Debian package to install.
require("pandas", "dask.bag", "dask.dataframe")

import dask  # noqa: E402
import dask.bag  # noqa: E402
import dask.dataframe  # noqa: E402
import numpy  # noqa: E402
import pandas  # noqa: E402

from . import ConvertError, position_keys  # noqa: E402
from . import sorted as vesmarin_sorted  # noqa: E402
from ._vesmarin import (choose_splitters, merge_sorted, merge_sorted_to_file,  # noqa: E402
                        sample_chunk, sort_chunk)

__all__ = ["KEY_COLUMN", "sample_sort", "sampled_divisions", "sort_names", "sort_keyed"]

# Names sampled for each output range, from all chunks together: enough for
# ranges of nearly equal size.
SAMPLES_PER_RANGE = 64

# The share of a worker's memory limit that a task's sort or merge may take
# beside its input and output (budget= of sort_chunk and merge_sorted);
# the rest holds the chunk, its pieces and the pieces other tasks wait for.
BUDGET_SHARE = 0.25
# The share of the smallest memory limit that one merge task's pieces may
# take together: more merge tasks where the input is larger.
MERGE_SHARE = 0.25


def sample_sort(client, read, chunks, write, outputs, *, order="natural", reverse=False,
                locale=None, any_length=False, threads=None, merges=None, progress=None,
                budget=None):
    """Sorts the names of `chunks` into len(outputs) ranges on the cluster of
    `client`, as vesmarin-sort --stable orders them, the ranges in order.

    read(chunk, lines) -> (text, name, first_line) gives a chunk's names as
    one buffer of lines, the name its errors give and the number of its
    first line (None where it is not known and `lines` is false);
    write(output, data) stores range r, `data` its names each followed by
    LF, at outputs[r]. Both run on the workers. The chunks are in input
    order; each task reads its chunk itself, so a task moved to another
    worker takes no names with it, and each piece of a chunk moves to its
    range's merge as one bytes object. `merges` tasks (by default two a
    worker, at most one a range; more where the input's bytes need them to
    keep each task's pieces within MERGE_SHARE of the workers' memory
    limit) each merge and write consecutive ranges: about len(chunks) *
    merges tasks in all. With `write` None, outputs are the paths of files
    that each merge streams its range into. `progress`, when given, is
    called with the futures of the writes.

    Each worker's sorts and merges stay within `budget` bytes (by default
    BUDGET_SHARE of its memory limit, where it has one) beside their input
    and output: a chunk beyond it is sorted through runs on the worker's
    local directory, as vesmarin-sort -S does.

    Returns the number of names written. Raises vesmarin.ConvertError for a
    first number above 2147483647 unless any_length (before anything is
    written), its message "NAME:LINE: ..." of the first such chunk; the
    OSError or ValueError of a read or a write as it was raised on the
    worker, which does not log it. What Dask raises (KilledWorker where
    workers died running a task too often, CancelledError where the
    scheduler is gone) it passes on."""
    ranges = len(outputs)
    count = max(4, -(-SAMPLES_PER_RANGE * ranges // max(1, len(chunks))))
    settings = {"order": order, "locale": locale, "any_length": any_length}
    samples = [client.submit(_chunk_samples, read, chunk, part, count, settings, pure=False)
               for part, chunk in enumerate(chunks)]
    sizes = client.submit(_sizes, *samples, pure=False)
    splitters = client.submit(_splitters, ranges, reverse, *samples, pure=False)
    chosen = splitters.result()
    if isinstance(chosen, _TaskError):
        raise chosen.error
    # The splitters go with each chunk sort as a value, not as the result of
    # the task that chose them: the sorts then go where the workers are least
    # busy, not all to the one that chose them, and a worker that dies takes
    # nothing with it that could not be made again (data scattered to it
    # cannot).
    splitters = chosen
    # Consecutive ranges merged by one task, a few such tasks a worker:
    # tasks cost the scheduler more than pieces of a few names cost a merge.
    workers = client.scheduler_info()["workers"].values()
    groups = _groups(ranges, merges or _merges(workers, sizes.result()))
    pieces = []
    for part, chunk in enumerate(chunks):
        cut = client.submit(_sort_and_cut, read, chunk, part, splitters, ranges, reverse, threads,
                            settings, budget, pure=False)
        pieces.append([client.submit(_pieces_of, cut, first, last, pure=False)
                       for first, last in groups])
    merging = {"order": order, "reverse": reverse, "locale": locale, "threads": threads,
               "budget": budget}
    writes = [client.submit(_merge_write, write, outputs[first:last], merging,
                            *(row[g] for row in pieces), pure=False)
              for g, (first, last) in enumerate(groups)]
    del pieces, samples, sizes
    if progress is not None:
        progress(writes)
    counts = client.gather(writes)
    for count in counts:
        if isinstance(count, _TaskError):
            raise count.error
    return sum(counts)


def _worker_room(budget):
    """The budget of a task on this worker and the folder for its runs: the
    worker's local directory, and BUDGET_SHARE of its memory limit unless
    `budget` is given; None for either where there is none."""
    try:
        from distributed import get_worker
        worker = get_worker()
    except (ImportError, ValueError):
        return budget, None
    if budget is None:
        limit = getattr(getattr(worker, "memory_manager", None), "memory_limit", None)
        budget = int(limit * BUDGET_SHARE) if limit else None
    return budget, getattr(worker, "local_directory", None)


def _merges(workers, size):
    """Two merge tasks a worker, or more where the input's `size` bytes
    would give one task's pieces more than MERGE_SHARE of the smallest
    memory limit."""
    count = 2 * max(1, len(workers))
    limits = [w.get("memory_limit") or 0 for w in workers]
    if limits and min(limits) > 0:
        count = max(count, -(-size // int(min(limits) * MERGE_SHARE)))
    return count


class _TaskError:
    """An error of the sort's own (a number too large, a file that cannot be
    read or written) as a task's value: raised in the task, it would also be
    logged by the worker, a second message for one error. The tasks after
    it pass it on, and sample_sort raises it."""

    def __init__(self, error):
        self.error = error


def _errors_as_values(task):
    @functools.wraps(task)
    def run(*arguments, **keywords):
        for argument in (*arguments, *keywords.values()):
            if isinstance(argument, _TaskError):
                return argument
            if isinstance(argument, list):
                failed = next((a for a in argument if isinstance(a, _TaskError)), None)
                if failed is not None:
                    return failed
        try:
            return task(*arguments, **keywords)
        except (OSError, ValueError) as error:
            return _TaskError(error)

    return run


@_errors_as_values
def _chunk_samples(read, chunk, part, count, settings):
    # The chunk's bytes come with its samples.
    text, name, first_line = read(chunk, False)
    try:
        return len(text), sample_chunk(text, count, part=part, name=name,
                                       first_line=first_line or 1, **settings)
    except ConvertError:
        if first_line is not None:
            raise
    # The line is counted only now, for the message.
    text, name, first_line = read(chunk, True)
    sample_chunk(text, count, part=part, name=name, first_line=first_line, **settings)
    raise AssertionError("a chunk's error came and went")


@_errors_as_values
def _splitters(ranges, reverse, *samples):
    return choose_splitters([s for _, sample in samples for s in sample], ranges,
                            reverse=reverse)


def _sizes(*samples):
    return sum(sample[0] for sample in samples if not isinstance(sample, _TaskError))


@_errors_as_values
def _sort_and_cut(read, chunk, part, splitters, ranges, reverse, threads, settings, budget):
    text, name, first_line = read(chunk, False)
    budget, folder = _worker_room(budget)
    pieces = sort_chunk(text, splitters, part=part, name=name, first_line=first_line or 1,
                        reverse=reverse, threads=threads, budget=budget, temp_dir=folder,
                        **settings)
    # No splitters where no chunk holds a name.
    return pieces + [b""] * (ranges - len(pieces))


def _groups(ranges, merges):
    merges = max(1, min(ranges, merges))
    bounds = [ranges * g // merges for g in range(merges + 1)]
    return list(zip(bounds[:-1], bounds[1:]))


@_errors_as_values
def _pieces_of(pieces, first, last):
    return pieces[first:last]


@_errors_as_values
def _merge_write(write, outputs, merging, *pieces):
    # pieces[c][r]: chunk c's piece of the group's range r.
    budget, _ = _worker_room(merging["budget"])
    settings = dict(merging, budget=budget)
    count = 0
    for r, output in enumerate(outputs):
        range_pieces = [chunk[r] for chunk in pieces]
        if write is None:
            count += merge_sorted_to_file(range_pieces, output, **settings)
            continue
        data = merge_sorted(range_pieces, **settings)
        write(output, data)
        count += data.count(b"\n")
        del data
    return count


# The column of keys and positions; the sorted frame's index.
KEY_COLUMN = "vesmarin_key"


def sort_names(collection, column=None, order="natural", *, locale=None, any_length=False,
               npartitions=None):
    """The names of a Dask collection in the natural (or "collation") order,
    names that compare equal in their input order, as a Dask DataFrame
    indexed by KEY_COLUMN; its partitions hold consecutive runs of the order.

    `collection` is a Bag of names (str or bytes), a Series of them, or a
    DataFrame whose `column` holds them (the frame's only column when None).
    A Bag or a Series becomes a frame with the one column "name". npartitions
    is that of the result at most (the input's when None).

    The keys are made at once and persisted (on the distributed client when
    there is one), then sampled for the divisions; the cuts into ranges and
    the ranges' sorts run when the result is computed. Making the keys raises
    vesmarin.ConvertError for a first number above 2147483647 unless
    any_length, ValueError for a locale without a collation, TypeError for a
    name that is not str or bytes; an unknown order raises ValueError."""
    frame, column = _frame_of(collection, column)
    if order not in ("natural", "collation"):
        raise ValueError(f"order must be 'natural' or 'collation', not {order!r}")
    meta = frame._meta.assign(**{KEY_COLUMN: pandas.Series([], dtype=object)})
    keyed = frame.map_partitions(_with_keys, column, order, locale, any_length,
                                 meta=meta).persist()
    divisions = sampled_divisions(keyed, npartitions or keyed.npartitions)
    cuts, ranges = list(divisions[1:-1]), len(divisions) - 1
    # One task a partition cuts its rows into ranges; one a range sorts its
    # pieces: partitions x ranges pieces, each moved as one frame.
    pieces = [dask.delayed(_cut_rows, nout=ranges, pure=True)(part, cuts)
              for part in keyed.to_delayed()]
    settings = {"order": order, "locale": locale, "any_length": any_length}
    merged = [dask.delayed(_sort_rows, pure=True)(column, settings, *(row[r] for row in pieces))
              for r in range(ranges)]
    return dask.dataframe.from_delayed(merged, meta=keyed._meta.set_index(KEY_COLUMN),
                                       divisions=divisions, verify_meta=False)


def _cut_rows(part, cuts):
    # Range r holds the values from divisions[r] up to divisions[r + 1],
    # as set_index's partitions do.
    which = numpy.fromiter((bisect.bisect_right(cuts, key) for key in part[KEY_COLUMN]),
                           dtype=numpy.int64, count=len(part))
    order = numpy.argsort(which, kind="stable")
    bounds = numpy.searchsorted(which[order], numpy.arange(len(cuts) + 2))
    rows = part.iloc[order]
    return tuple(rows.iloc[bounds[r]:bounds[r + 1]] for r in range(len(cuts) + 1))


def _sort_rows(column, settings, *pieces):
    # The pieces in partition order hold the range's rows in input order:
    # the stable sort of their names orders them by key, then position.
    rows = pandas.concat(pieces)
    names = rows[column].tolist()
    ordered = vesmarin_sorted(names, settings["order"], stable=True, locale=settings["locale"],
                              any_length=settings["any_length"])
    # The sorted list holds the very objects given; one object given more
    # than once (equal names, then) comes back at its places in input order.
    places, taken = {}, {}
    for row, name in enumerate(names):
        places.setdefault(id(name), []).append(row)
    positions = numpy.empty(len(names), dtype=numpy.int64)
    for k, name in enumerate(ordered):
        at = taken.get(id(name), 0)
        positions[k] = places[id(name)][at]
        taken[id(name)] = at + 1
    return rows.iloc[positions].set_index(KEY_COLUMN)


def sort_keyed(frame, npartitions=None):
    """A frame that holds KEY_COLUMN (made by vesmarin.position_keys),
    sorted by it with set_index, into `npartitions` (the frame's when None)
    or fewer. The divisions come from a sample of each partition's values
    (computed at once, so persist a frame that is costly to make); Dask's
    own quantiles of an object column cost many times more."""
    divisions = sampled_divisions(frame, npartitions or frame.npartitions)
    # Dask splits a shuffle of more than max_branch partitions into stages,
    # each moving every row again; up to 64 partitions (4096 tasks) one
    # stage costs less.
    branch = max(32, min(max(frame.npartitions, len(divisions) - 1), 64))
    return frame.set_index(KEY_COLUMN, divisions=divisions, max_branch=branch)


# Values sampled from each partition for the divisions, besides its least
# and greatest: enough for parts of nearly equal size.
SAMPLES_PER_PARTITION = 200


def sampled_divisions(frame, npartitions):
    """Divisions for `npartitions` parts of nearly equal size: quantiles of
    the values sampled evenly from each partition, the least value first and
    the greatest last, so that they cover every value."""
    meta = pandas.Series([], dtype=object, name=KEY_COLUMN)
    sample = sorted(frame.map_partitions(_sample, meta=meta).compute().tolist())
    if not sample:
        return (b"", b"")
    cuts = [sample[len(sample) * k // npartitions] for k in range(1, npartitions)]
    return tuple(sorted(set([sample[0], *cuts]))) + (sample[-1],)


def _sample(part):
    values = part[KEY_COLUMN]
    if len(values) == 0:
        return values
    step = max(1, len(values) // SAMPLES_PER_PARTITION)
    ends = pandas.Series([values.min(), values.max()], dtype=object, name=KEY_COLUMN)
    return pandas.concat([values.iloc[::step], ends], ignore_index=True)


def _frame_of(collection, column):
    if isinstance(collection, dask.bag.Bag):
        parts = [dask.delayed(_names_frame)(part) for part in collection.to_delayed()]
        meta = pandas.DataFrame({"name": pandas.Series([], dtype=object)})
        return dask.dataframe.from_delayed(parts, meta=meta, verify_meta=False), "name"
    if isinstance(collection, dask.dataframe.Series):
        return collection.to_frame(name="name"), "name"
    if isinstance(collection, dask.dataframe.DataFrame):
        if column is None:
            if len(collection.columns) != 1:
                raise ValueError("column must name the column of names of a frame of "
                                 f"{len(collection.columns)} columns")
            column = collection.columns[0]
        elif column not in collection.columns:
            raise ValueError(f"the frame has no column {column!r}")
        if column == KEY_COLUMN:
            raise ValueError(f"the column of names may not be called {KEY_COLUMN!r}")
        return collection, column
    raise TypeError("sort_names takes a Dask Bag, Series or DataFrame, not "
                    f"{type(collection).__name__}")


def _names_frame(names):
    return pandas.DataFrame({"name": pandas.Series(list(names), dtype=object)})


def _with_keys(part, column, order, locale, any_length, partition_info=None):
    number = partition_info["number"] if partition_info else 0
    try:
        made = position_keys(part[column].tolist(), number, 0, order, locale=locale,
                             any_length=any_length)
    except ConvertError as error:
        raise ConvertError(f"partition {number}, row {error.index}: {error}") from None
    return part.assign(**{KEY_COLUMN: pandas.Series(made, index=part.index, dtype=object)})
