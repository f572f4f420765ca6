"""The Dask sort of a folder of names beside vesmarin-sort --stable.

    PYTHONPATH=build/default/python python3 bench/python/dask_sort.py \
        build/default/bench/generate_names build/default/cli/vesmarin-sort WORK \
        [--names 10000000] [--files 40] [--workers 4]

Writes NAMES realistic names (generate_names, a seed a file) into FILES files
in WORK/in, sorts them with vesmarin-sort --stable (GNU time: wall time and
peak memory), then on a LocalCluster of WORKERS worker processes (one thread
each, 127.0.0.1): the stages of python3 -m vesmarin.sort_folder timed apart
(reading and keying, the divisions sampled by set_index, the shuffle and
the sort within partitions, writing the parts), each worker's peak resident
memory, and the names a second per worker; last the command itself as a
whole process, cluster start included. Checks that the parts' concatenation
equals vesmarin-sort's output byte for byte."""

import argparse
import filecmp
import os
import resource
import shutil
import subprocess
import sys
import time

import dask
import dask.dataframe
import pandas
from distributed import Client, LocalCluster, wait

from vesmarin.dask import KEY_COLUMN, sort_keyed
from vesmarin.sort_folder import input_files, read_part, write_part


def peak_kib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def timed(label, call):
    start = time.perf_counter()
    result = call()
    seconds = time.perf_counter() - start
    print(f"  {label:44s} {seconds:7.2f} s", flush=True)
    return seconds, result


def concatenate(folder, target):
    with open(target, "wb") as out:
        for part in sorted(os.listdir(folder)):
            with open(os.path.join(folder, part), "rb") as file:
                shutil.copyfileobj(file, out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("generate")
    parser.add_argument("tool")
    parser.add_argument("work")
    parser.add_argument("--names", type=int, default=10_000_000)
    parser.add_argument("--files", type=int, default=40)
    parser.add_argument("--workers", type=int, default=4)
    options = parser.parse_args()

    inputs = os.path.join(options.work, "in")
    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(inputs)
    each = options.names // options.files
    for k in range(options.files):
        with open(os.path.join(inputs, f"names-{k:03d}.txt"), "wb") as file:
            subprocess.run([options.generate, str(each), str(k + 1)], stdout=file, check=True)
    paths = input_files(inputs)
    total = each * options.files
    size = sum(os.path.getsize(path) for path in paths)
    print(f"{total} names, {size / 1e6:.0f} MB in {len(paths)} files; {os.cpu_count()} cores")

    expected = os.path.join(options.work, "vesmarin-sort.out")
    timing = subprocess.run(["/usr/bin/time", "-f", "%e %M", options.tool, "--stable", "-o",
                             expected, *paths], capture_output=True, text=True, check=True)
    wall, peak = timing.stderr.split()[-2:]
    print(f"vesmarin-sort --stable: {float(wall):.2f} s, peak {int(peak) / 1024:.0f} MiB, "
          f"{total / float(wall) / 1e6:.1f} M names/s")

    print(f"Dask, LocalCluster of {options.workers} worker processes, stage by stage:")
    cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None)
    client = Client(cluster)
    try:
        out = os.path.join(options.work, "parts")
        os.makedirs(out)
        meta = pandas.DataFrame({"name": pandas.Series([], dtype=object),
                                 KEY_COLUMN: pandas.Series([], dtype=object)})
        start = time.perf_counter()
        parts = [dask.delayed(read_part)(path, k, "natural", None, False)
                 for k, path in enumerate(paths)]
        keyed = dask.dataframe.from_delayed(parts, meta=meta, verify_meta=False)

        def read():
            persisted = client.persist(keyed)
            wait(persisted)
            return persisted

        t_read, keyed = timed("reading and keying", read)
        t_divisions, ordered = timed("divisions sampled from each partition",
                                     lambda: sort_keyed(keyed, npartitions=len(paths)))

        def shuffle():
            persisted = client.persist(ordered)
            wait(persisted)
            return persisted

        t_shuffle, ordered = timed("shuffle and sort within partitions", shuffle)
        del keyed
        writes = [dask.delayed(write_part)(part, os.path.join(out, f"part-{k:05d}.txt"))
                  for k, part in enumerate(ordered.to_delayed())]
        t_write, counts = timed("writing the parts", lambda: client.gather(client.compute(writes)))
        elapsed = time.perf_counter() - start
        peaks = client.run(peak_kib)
    finally:
        client.close()
        cluster.close()
    assert sum(counts) == total, counts
    print(f"  {'all stages':44s} {elapsed:7.2f} s")
    print(f"  peak memory per worker: "
          + ", ".join(f"{kib / 1024:.0f}" for kib in peaks.values()) + " MiB")
    print(f"  names a second per worker: {total / elapsed / options.workers / 1e6:.2f} M")
    got = os.path.join(options.work, "dask.out")
    concatenate(out, got)
    same = filecmp.cmp(got, expected, shallow=False)
    print(f"  output bytes equal to vesmarin-sort --stable: {same}")

    command = os.path.join(options.work, "command")
    start = time.perf_counter()
    subprocess.run([sys.executable, "-m", "vesmarin.sort_folder", inputs, command, "--quiet",
                    "--workers", str(options.workers)], check=True)
    whole = time.perf_counter() - start
    concatenate(command, got)
    print(f"python3 -m vesmarin.sort_folder as a whole process: {whole:.2f} s, output equal: "
          f"{filecmp.cmp(got, expected, shallow=False)}")
    if not same:
        sys.exit(1)


if __name__ == "__main__":
    main()
