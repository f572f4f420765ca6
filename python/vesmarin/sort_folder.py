"""Sorts the names in a folder of text files on a Dask cluster.

    python3 -m vesmarin.sort_folder INPUT OUTPUT [--scheduler ADDRESS]

Reads every file of the folder INPUT (one name a line; CR LF, CR and LF end
lines), in the byte order of the files' names, as LC_ALL=C globbing lists
them; orders the names on the cluster with vesmarin.dask.sample_sort; writes
the sorted partitions to OUTPUT/part-00000.txt, part-00001.txt..., one name
a line ending with LF. Their concatenation is what vesmarin-sort --stable
writes for the same files. Without --scheduler it starts a cluster of worker
processes on this machine (127.0.0.1, no dashboard) and closes it at the
end. Progress shows in distributed's progress bar, on standard output.

Exit status: 0 done; 1 a first number above 2147483647 (without
--any-length); 2 any other error: a file that cannot be read or written, a
scheduler not reached within --timeout seconds or gone during the sort,
workers that died running one task more often than the scheduler allows
(distributed.scheduler.allowed-failures); each gives one line. Nothing is
written on an error: the parts go to a hidden folder beside OUTPUT, renamed
to OUTPUT, with the mode the umask gives a new folder, when all are done.
"""

import argparse
import logging
import os
import shutil
import sys
import tempfile

from . import ConvertError, split_lines
from ._dependencies import MissingDependency, require

EXIT_NUMBER_TOO_LARGE = 1
EXIT_FAILURE = 2


# The least bytes of a chunk, a cut of an input file sorted by one task.
CHUNK_BYTES = 1 << 22
BLOCK = 1 << 16


def line_start(file, at, size):
    """The offset of the first line that starts at or after `at` in `file`
    of `size` bytes (`size` past the last), by vesmarin-sort's line ends: a
    line starts after LF, and after a CR that no LF follows."""
    if at <= 0:
        return 0
    if at >= size:
        return size
    file.seek(at - 1)
    offset = at - 1
    while True:
        block = file.read(BLOCK)
        if not block:
            return size
        ends = [k for k in (block.find(b"\n"), block.find(b"\r")) if k >= 0]
        if not ends:
            offset += len(block)
            continue
        end = min(ends)
        if block[end] == ord("\n"):
            return offset + end + 1
        after = block[end + 1:end + 2] or file.read(1)
        return offset + end + (2 if after == b"\n" else 1)


def plan_chunks(paths, chunk_bytes):
    """The chunks of the input files, in input order: (path, begin, end),
    each file cut into cuts of about `chunk_bytes`; a chunk holds the lines
    that start in [begin, end). Empty files hold none."""
    chunks = []
    for path in paths:
        size = os.path.getsize(path)
        cuts = max(1, -(-size // chunk_bytes))
        chunks += [(path, size * k // cuts, size * (k + 1) // cuts)
                   for k in range(cuts) if size > 0]
    return chunks


def read_chunk(chunk, lines):
    """The lines of one chunk, its file's name and, when it starts the file or
    `lines` asks for it, the number of its first line."""
    path, begin, end = chunk
    with open(path, "rb") as file:
        size = os.fstat(file.fileno()).st_size
        first = line_start(file, begin, size)
        last = line_start(file, end, size)
        file.seek(0 if lines else first)
        before = file.read(first) if lines else b""
        text = file.read(last - first)
    first_line = len(split_lines(before)) + 1 if lines else (1 if first == 0 else None)
    nul = text.find(b"\0")
    if nul >= 0:
        if first_line is None:
            return read_chunk(chunk, True)
        line = first_line + len(split_lines(text[:nul + 1])) - 1
        raise ValueError(f"{path}:{line}: a NUL byte in a name")
    return text, path, first_line


def write_range(path, data):
    with open(path, "wb") as file:
        file.write(data)


def input_files(folder):
    names = sorted(os.fsencode(name) for name in os.listdir(folder))
    paths = [os.path.join(os.fsencode(folder), name) for name in names]
    return [os.fsdecode(path) for path in paths if os.path.isfile(path)]


def sort_folder(client, folder, output, *, order="natural", locale=None, any_length=False,
                npartitions=None, show_progress=True, reverse=False, threads=None,
                chunk_bytes=None):
    """Sorts the files of `folder` on the cluster of `client` into `output`
    (a folder made for it), by vesmarin.dask.sample_sort: files cut into
    chunks of about `chunk_bytes` (by default the input's bytes over the
    parts, CHUNK_BYTES at least), each sorted on `threads` threads (None:
    the library's default). Returns the number of names."""
    from distributed import progress

    from .dask import sample_sort

    paths = input_files(folder)
    if not paths:
        raise ValueError(f"{folder}: no files to sort")
    parts = npartitions or len(paths)
    total = sum(os.path.getsize(path) for path in paths)
    chunks = plan_chunks(paths, chunk_bytes or max(CHUNK_BYTES, -(-total // parts)))

    parent = os.path.dirname(os.path.abspath(output))
    staging = tempfile.mkdtemp(prefix=".vesmarin-sort-", dir=parent)
    try:
        outputs = [os.path.join(staging, f"part-{k:05d}.txt") for k in range(parts)]

        def show(futures):
            print(f"Sorting {len(chunks)} chunks into {parts} parts", file=sys.stderr)
            progress(futures)  # drawn on standard output, cleared when done

        # write None: each merge streams its range into its part file.
        count = sample_sort(client, read_chunk, chunks, None, outputs, order=order,
                            reverse=reverse, locale=locale, any_length=any_length,
                            threads=threads, progress=show if show_progress else None)
        # mkdtemp's folder is the user's alone: the output gets the umask's
        # mode, as a folder made by mkdir would.
        mask = os.umask(0)
        os.umask(mask)
        os.chmod(staging, 0o777 & ~mask)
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
    parser.add_argument("--timeout", type=float, default=30, metavar="SECONDS",
                        help="how long to try reaching the scheduler (default 30)")
    parser.add_argument("--workers", type=int, default=4,
                        help="worker processes of the local cluster (default 4)")
    parser.add_argument("--partitions", type=int,
                        help="sorted parts to write (default: one per input file)")
    parser.add_argument("--order", choices=["natural", "collation"], default="natural")
    parser.add_argument("--reverse", action="store_true",
                        help="the order reversed, equal names still in input order")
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
    from concurrent.futures import CancelledError

    from distributed import Client, LocalCluster
    from distributed.scheduler import KilledWorker

    # The log lines of distributed, tornado and asyncio in this process (a
    # lost scheduler, the connections it closes, a local worker restarted)
    # would be more messages beside the one line below for the same error.
    logging.disable(logging.ERROR)
    cluster = None
    # The workers of a remote scheduler sort on their library's default
    # threads; local ones share this process's cores between them.
    threads = None
    try:
        if options.scheduler:
            client = Client(options.scheduler, timeout=options.timeout)
        else:
            # No dashboard; the scheduler's HTTP server on a free loopback
            # port, not on 8787 with a warning where that is taken.
            cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1,
                                   processes=True, host="127.0.0.1",
                                   dashboard_address="127.0.0.1:0",
                                   scheduler_kwargs={"dashboard": False})
            client = Client(cluster)
            threads = max(1, len(os.sched_getaffinity(0)) // max(1, options.workers))
        try:
            count = sort_folder(client, options.input, options.output, order=options.order,
                                locale=options.locale, any_length=options.any_length,
                                npartitions=options.partitions, show_progress=not options.quiet,
                                reverse=options.reverse, threads=threads)
        finally:
            client.close()
    except ConvertError as error:
        print(f"sort_folder: {error}", file=sys.stderr)
        return EXIT_NUMBER_TOO_LARGE
    except (OSError, ValueError, TypeError) as error:
        print(f"sort_folder: {error}", file=sys.stderr)
        return EXIT_FAILURE
    except CancelledError:
        print(f"sort_folder: the scheduler {options.scheduler or 'of the local cluster'} is "
              "gone; nothing written", file=sys.stderr)
        return EXIT_FAILURE
    except KilledWorker as error:
        print(f"sort_folder: workers died running the task {error.task} "
              f"{error.allowed_failures + 1} times; nothing written", file=sys.stderr)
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
