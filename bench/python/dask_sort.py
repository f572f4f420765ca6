"""The Dask sample sort of a folder of names beside vesmarin-sort --stable.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python/dask_sort.py \
        build/default/bench/generate_names build/default/cli/vesmarin-sort WORK \
        [--names 10000000] [--files 40] [--cores 2,3,4] [--runs 3]

Writes NAMES realistic names (generate_names, a seed a file) into FILES files
in WORK/in and sorts them with vesmarin-sort --stable pinned to CORES
(taskset; GNU time: wall time and peak memory). Then starts a scheduler and
one worker a core (`taskset -c N dask-worker --nthreads 1`, 127.0.0.1), the
scheduler and this process pinned to the first core after CORES, and times
vesmarin.sort_folder.sort_folder (the sample sort: each chunk sampled,
sorted and cut on the engine's one thread, each range merged and written)
from the first read to the last part closed, the cluster already running:
the median of RUNS, names a second per worker, and each worker's peak
resident size (VmHWM, reset before each run) minus its size before the run,
in bytes a name of its share. Checks every run's parts, concatenated,
against vesmarin-sort's output byte for byte; last the command itself, with
its own local cluster of as many workers, as a whole process."""

import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import time

from distributed import Client

from vesmarin.sort_folder import input_files, sort_folder


def memory():
    """This worker's resident size now and at its peak, in KiB."""
    fields = {}
    with open("/proc/self/status") as status:
        for line in status:
            key, _, value = line.partition(":")
            fields[key] = value
    return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])


def reset_peak():
    # 5: the peak resident size starts again from the size now.
    with open("/proc/self/clear_refs", "w") as refs:
        refs.write("5")
    return memory()[0]


def concatenate(folder, target):
    with open(target, "wb") as out:
        for part in sorted(os.listdir(folder)):
            with open(os.path.join(folder, part), "rb") as file:
                shutil.copyfileobj(file, out)


def start_cluster(cores, own_core, work):
    """A scheduler on `own_core` and a worker pinned to each of `cores`."""
    log = open(os.path.join(work, "cluster.log"), "wb")
    address_file = os.path.join(work, "scheduler.json")
    processes = [subprocess.Popen(["taskset", "-c", str(own_core), "dask-scheduler", "--host",
                                   "127.0.0.1", "--port", "0", "--dashboard-address", ":0",
                                   "--scheduler-file", address_file], stdout=log, stderr=log)]
    while not os.path.exists(address_file):
        time.sleep(0.1)
    for core in cores:
        processes.append(subprocess.Popen(
            ["taskset", "-c", str(core), "dask-worker", "--nthreads", "1", "--nworkers", "1",
             "--host", "127.0.0.1", "--no-dashboard", "--memory-limit", "0",
             "--scheduler-file", address_file], stdout=log, stderr=log))
    client = Client(scheduler_file=address_file)
    client.wait_for_workers(len(cores))
    return client, processes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("generate")
    parser.add_argument("tool")
    parser.add_argument("work")
    parser.add_argument("--names", type=int, default=10_000_000)
    parser.add_argument("--files", type=int, default=40)
    parser.add_argument("--cores", default="2,3,4")
    parser.add_argument("--runs", type=int, default=3)
    options = parser.parse_args()
    cores = [int(core) for core in options.cores.split(",")]
    own_core = max(cores) + 1
    os.sched_setaffinity(0, {own_core})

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
    print(f"{total} names, {size / 1e6:.0f} MB in {len(paths)} files; workers on cores "
          f"{options.cores}, scheduler and client on core {own_core}")

    expected = os.path.join(options.work, "vesmarin-sort.out")
    walls = []
    for _ in range(options.runs):
        timing = subprocess.run(["taskset", "-c", options.cores, "/usr/bin/time", "-f", "%e %M",
                                 options.tool, "--stable", "-o", expected, *paths],
                                capture_output=True, text=True, check=True)
        wall, peak = timing.stderr.split()[-2:]
        walls.append(float(wall))
    wall = statistics.median(walls)
    print(f"vesmarin-sort --stable on cores {options.cores}: median {wall:.2f} s, peak "
          f"{int(peak) / 1024:.0f} MiB, {total / wall / len(cores) / 1e6:.2f} M names/s a core")

    client, processes = start_cluster(cores, own_core, options.work)
    got = os.path.join(options.work, "dask.out")
    times, per_name, equal = [], [], True
    try:
        for run in range(options.runs):
            out = os.path.join(options.work, f"parts{run}")
            before = client.run(reset_peak)
            start = time.perf_counter()
            count = sort_folder(client, inputs, out, show_progress=False, threads=1)
            times.append(time.perf_counter() - start)
            after = client.run(memory)
            assert count == total, count
            share = total / len(cores)
            per_name.append([(after[w][1] - before[w]) * 1024 / share for w in before])
            concatenate(out, got)
            equal = equal and filecmp.cmp(got, expected, shallow=False)
            shutil.rmtree(out)
    finally:
        client.close()
        for process in reversed(processes):
            process.terminate()
        for process in processes:
            process.wait()
    elapsed = statistics.median(times)
    print(f"sample sort, {len(cores)} workers: " + ", ".join(f"{t:.2f}" for t in times)
          + f" s; median {elapsed:.2f} s, {total / elapsed / len(cores) / 1e6:.2f} M names/s "
          "a worker")
    print("  peak per worker above its size before, bytes a name of its share: "
          + "; ".join(", ".join(f"{b:.0f}" for b in run) for run in per_name))
    print(f"  output bytes equal to vesmarin-sort --stable in every run: {equal}")

    command = os.path.join(options.work, "command")
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", options.cores, sys.executable, "-m",
                    "vesmarin.sort_folder", inputs, command, "--quiet", "--workers",
                    str(len(cores))], check=True)
    whole = time.perf_counter() - start
    concatenate(command, got)
    same = filecmp.cmp(got, expected, shallow=False)
    print(f"python3 -m vesmarin.sort_folder as a whole process on cores {options.cores}: "
          f"{whole:.2f} s, output equal: {same}")
    if not (equal and same):
        sys.exit(1)


if __name__ == "__main__":
    main()
