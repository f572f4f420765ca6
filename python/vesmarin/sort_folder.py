"""Sorts the names in a folder of text files on a Dask cluster.

    python3 -m vesmarin.sort_folder INPUT OUTPUT [--scheduler ADDRESS]

Reads every file of the folder INPUT (one name a line; CR LF, CR and LF end
lines), in the byte order of the files' names, as LC_ALL=C globbing lists
them; orders the names on the cluster with vesmarin.dask.sort_names; writes
the sorted partitions to OUTPUT/part-00000.txt, part-00001.txt..., one name
a line ending with LF. Their concatenation is what vesmarin-sort --stable
writes for the same files. Without --scheduler it starts a cluster of worker
processes on this machine (127.0.0.1, no dashboard) and closes it at the
end. Progress shows in distributed's progress bar, on standard output.

Exit status: 0 done; 1 a first number above 2147483647 (without
--any-length); 2 any other error. Nothing is written on an error: the parts
go to a temporary folder beside OUTPUT, renamed to OUTPUT when all are done.
"""

import argparse
import os
import shutil
import sys
import tempfile

from . import ConvertError, position_keys, split_lines
from ._dependencies import MissingDependency, require

EXIT_NUMBER_TOO_LARGE = 1
EXIT_FAILURE = 2


def read_part(path, part, order, locale, any_length):
    """The names of one file and their keys (vesmarin.dask.KEY_COLUMN), with
    the file's position among the inputs in each key."""
    import pandas

    from .dask import KEY_COLUMN

    with open(path, "rb") as file:
        text = file.read()
    nul = text.find(b"\0")
    if nul >= 0:
        line = len(split_lines(text[:nul + 1]))
        raise ValueError(f"{path}:{line}: a NUL byte in a name")
    names = split_lines(text)
    try:
        keys = position_keys(names, part, 0, order, locale=locale, any_length=any_length)
    except ConvertError as error:
        raise ConvertError(f"{path}:{error.index + 1}: {error}") from None
    return pandas.DataFrame({"name": pandas.Series(names, dtype=object),
                             KEY_COLUMN: pandas.Series(keys, dtype=object)})


def write_part(frame, path):
    names = frame["name"].tolist()
    with open(path, "wb") as file:
        if names:
            file.write(b"\n".join(names))
            file.write(b"\n")
    return len(names)


def input_files(folder):
    names = sorted(os.fsencode(name) for name in os.listdir(folder))
    paths = [os.path.join(os.fsencode(folder), name) for name in names]
    return [os.fsdecode(path) for path in paths if os.path.isfile(path)]


def sort_folder(client, folder, output, *, order="natural", locale=None, any_length=False,
                npartitions=None, show_progress=True):
    """Sorts the files of `folder` on the cluster of `client` into `output`
    (a folder made for it). Returns the number of names."""
    import dask
    import dask.dataframe
    import pandas
    from distributed import progress

    from .dask import KEY_COLUMN, sort_keyed

    paths = input_files(folder)
    if not paths:
        raise ValueError(f"{folder}: no files to sort")
    meta = pandas.DataFrame({"name": pandas.Series([], dtype=object),
                             KEY_COLUMN: pandas.Series([], dtype=object)})
    parts = [dask.delayed(read_part)(path, k, order, locale, any_length)
             for k, path in enumerate(paths)]
    keyed = dask.dataframe.from_delayed(parts, meta=meta, verify_meta=False)
    # Read and keyed once: the divisions are sampled from the keys,
    # then the same partitions are shuffled.
    keyed = client.persist(keyed)
    if show_progress:
        print(f"Reading and keying {len(paths)} files", file=sys.stderr)
        progress(keyed)  # drawn on standard output, cleared when done
    ordered = sort_keyed(keyed, npartitions=npartitions or len(paths))

    parent = os.path.dirname(os.path.abspath(output))
    staging = tempfile.mkdtemp(prefix=".vesmarin-sort-", dir=parent)
    try:
        writes = [dask.delayed(write_part)(part, os.path.join(staging, f"part-{k:05d}.txt"))
                  for k, part in enumerate(ordered.to_delayed())]
        futures = client.compute(writes)
        if show_progress:
            print(f"Sorting and writing {len(writes)} parts", file=sys.stderr)
            progress(futures)
        count = sum(client.gather(futures))
        os.rename(staging, output)
    except BaseException:
        shutil.rmtree(staging, ignore_errors=True)
        raise
    return count


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m vesmarin.sort_folder",
        description="Sorts the names in a folder of text files on a Dask cluster into "
                    "sorted parts whose concatenation is vesmarin-sort --stable's output.")
    parser.add_argument("input", help="folder of text files, one name a line")
    parser.add_argument("output", help="folder to make for the sorted parts")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the cluster's scheduler (tcp://host:8786); without it a "
                             "LocalCluster of worker processes on 127.0.0.1")
    parser.add_argument("--workers", type=int, default=4,
                        help="worker processes of the local cluster (default 4)")
    parser.add_argument("--partitions", type=int,
                        help="sorted parts to write (default: one per input file)")
    parser.add_argument("--order", choices=["natural", "collation"], default="natural")
    parser.add_argument("--locale", help="the collation's locale (default: the user's)")
    parser.add_argument("--any-length", action="store_true",
                        help="a first number of any length counts by its value")
    parser.add_argument("--quiet", action="store_true", help="no progress bar")
    options = parser.parse_args(argv)

    try:
        require("pandas", "dask.dataframe", "distributed")
    except MissingDependency as error:
        print(f"sort_folder: {error}", file=sys.stderr)
        return EXIT_FAILURE
    if os.path.exists(options.output):
        print(f"sort_folder: {options.output} exists already", file=sys.stderr)
        return EXIT_FAILURE
    from distributed import Client, LocalCluster

    cluster = None
    try:
        if options.scheduler:
            client = Client(options.scheduler)
        else:
            cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1,
                                   processes=True, host="127.0.0.1", dashboard_address=None)
            client = Client(cluster)
        try:
            count = sort_folder(client, options.input, options.output, order=options.order,
                                locale=options.locale, any_length=options.any_length,
                                npartitions=options.partitions, show_progress=not options.quiet)
        finally:
            client.close()
    except ConvertError as error:
        print(f"sort_folder: {error}", file=sys.stderr)
        return EXIT_NUMBER_TOO_LARGE
    except (OSError, ValueError, TypeError) as error:
        print(f"sort_folder: {error}", file=sys.stderr)
        return EXIT_FAILURE
    finally:
        if cluster is not None:
            cluster.close()
    if not options.quiet:
        print(f"{count} names in {options.output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    # The workers find the tasks' functions in vesmarin.sort_folder, which
    # they import; those of __main__ they could not.
    from vesmarin import sort_folder as _module

    sys.exit(_module.main())
