"""vesmarin.merge_sorted and merge_sorted_to_file on 1, 2 and 4 threads.

    PYTHONPATH=build/default/python taskset -c 6-9 /usr/bin/python3 \\
        bench/python/merge_sorted_threads.py build/default/bench/generate_names WORK

Sorts 40 pieces of 250,000 realistic names each (generate_names, a seed a
piece), then merges them, median of 3 for each thread count, in memory and
into WORK/out; every merge's bytes are checked against the first's."""

import os
import statistics
import subprocess
import sys
import time

import vesmarin


def timed(call):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        result = call()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def main():
    generate, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    pieces = []
    for k in range(40):
        text = subprocess.run([generate, "250000", str(k + 1)], capture_output=True,
                              check=True).stdout
        pieces.append(vesmarin.sort_chunk(text, [], part=k, threads=1)[0])
    size = sum(map(len, pieces))
    target = os.path.join(work, "out")
    first = None
    for threads in (1, 2, 4):
        in_memory, merged = timed(lambda: vesmarin.merge_sorted(pieces, threads=threads))
        first = first or merged
        to_file, _ = timed(lambda: vesmarin.merge_sorted_to_file(pieces, target, threads=threads))
        with open(target, "rb") as file:
            same = merged == first and file.read() == first
        print(f"{threads} threads: merge_sorted {in_memory:.3f} s, to a file {to_file:.3f} s "
              f"({size / 1e6:.0f} MB, 10^7 names in 40 pieces), bytes equal: {same}")
        if not same:
            sys.exit(1)


if __name__ == "__main__":
    main()
