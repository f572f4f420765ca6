"""The Dask sample sort on workers with a memory limit, beside vesmarin-sort
--stable: each worker's peak memory a name, the disk the run takes, and the
output's bytes.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python/dask_budget.py \
        build/default/bench/generate_names build/default/cli/vesmarin-sort WORK \
        [--names 300000000] [--files 40] [--cores 6,7,8,9,10,11,12,13] \
        [--memory-limit 1GiB] [--partitions N]

Writes NAMES realistic names (generate_names, a seed a file, the files made
side by side on CORES) into FILES files in WORK/in, sorts them once with
vesmarin-sort --stable pinned to CORES (GNU time: wall time and peak
memory), then starts a scheduler and one worker a core (`taskset -c N
dask-worker --nthreads 1 --memory-limit LIMIT`, 127.0.0.1, each worker's
local directory in WORK), the scheduler and this process pinned to the core
after CORES, and runs vesmarin.sort_folder.sort_folder once, the cluster
already running. Prints its wall time, each worker's peak resident size
(VmHWM, reset before the run) minus its size before, in bytes a name of its
share, the most the file system of WORK held beyond its use before the
sort (sampled every half second), and whether the parts, read in order, are
vesmarin-sort's output byte for byte."""

import argparse
import os
import shutil
import subprocess
import sys
import threading
import time

from distributed import Client

from vesmarin.sort_folder import input_files, sort_folder

BLOCK = 1 << 24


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


def used(folder):
    stats = os.statvfs(folder)
    return (stats.f_blocks - stats.f_bfree) * stats.f_frsize


class DiskWatch:
    """The most bytes the file system of `folder` held beyond `base`."""

    def __init__(self, folder):
        self.folder, self.base, self.peak = folder, used(folder), 0
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.done.wait(0.5):
            self.peak = max(self.peak, used(self.folder) - self.base)

    def stop(self):
        self.done.set()
        self.thread.join()
        return self.peak


def same_bytes(folder, expected):
    """Whether the files of `folder`, in order, hold the bytes of `expected`."""
    with open(expected, "rb") as want:
        for part in sorted(os.listdir(folder)):
            with open(os.path.join(folder, part), "rb") as got:
                while block := got.read(BLOCK):
                    if want.read(len(block)) != block:
                        return False
        return want.read(1) == b""


def generate(options, inputs, cores):
    each = options.names // options.files
    pending = []
    for k in range(options.files):
        if len(pending) == len(cores):
            pending.pop(0).wait()
        with open(os.path.join(inputs, f"names-{k:03d}.txt"), "wb") as file:
            core = cores[k % len(cores)]
            pending.append(subprocess.Popen(["taskset", "-c", str(core), options.generate,
                                             str(each), str(k + 1)], stdout=file))
    for process in pending:
        process.wait()
    return each * options.files


def start_cluster(cores, own_core, work, limit):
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
             "--host", "127.0.0.1", "--no-dashboard", "--memory-limit", limit,
             "--local-directory", os.path.join(work, "workers"),
             "--scheduler-file", address_file], stdout=log, stderr=log))
    client = Client(scheduler_file=address_file)
    client.wait_for_workers(len(cores))
    return client, processes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("generate")
    parser.add_argument("tool")
    parser.add_argument("work")
    parser.add_argument("--names", type=int, default=300_000_000)
    parser.add_argument("--files", type=int, default=40)
    parser.add_argument("--cores", default="6,7,8,9,10,11,12,13")
    parser.add_argument("--memory-limit", default="1GiB")
    parser.add_argument("--partitions", type=int)
    options = parser.parse_args()
    cores = [int(core) for core in options.cores.split(",")]
    own_core = max(cores) + 1
    os.sched_setaffinity(0, {own_core})

    inputs = os.path.join(options.work, "in")
    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(inputs)
    os.makedirs(os.path.join(options.work, "workers"))
    total = generate(options, inputs, cores)
    paths = input_files(inputs)
    size = sum(os.path.getsize(path) for path in paths)
    print(f"{total} names, {size / 1e9:.2f} GB in {len(paths)} files; workers on cores "
          f"{options.cores} with a memory limit of {options.memory_limit}, scheduler and "
          f"client on core {own_core}", flush=True)

    expected = os.path.join(options.work, "vesmarin-sort.out")
    timing = subprocess.run(["taskset", "-c", options.cores, "/usr/bin/time", "-f", "%e %M",
                             options.tool, "--stable", "-T", options.work, "-o", expected,
                             *paths], capture_output=True, text=True, check=True)
    wall, peak = timing.stderr.split()[-2:]
    print(f"vesmarin-sort --stable on cores {options.cores}: {float(wall):.1f} s, peak "
          f"{int(peak) / 1024:.0f} MiB", flush=True)

    client, processes = start_cluster(cores, own_core, options.work, options.memory_limit)
    out = os.path.join(options.work, "parts")
    try:
        before = client.run(reset_peak)
        disk = DiskWatch(options.work)
        start = time.perf_counter()
        count = sort_folder(client, inputs, out, show_progress=False, threads=1,
                            npartitions=options.partitions)
        elapsed = time.perf_counter() - start
        peak_disk = disk.stop()
        after = client.run(memory)
    finally:
        client.close()
        for process in reversed(processes):
            process.terminate()
        for process in processes:
            process.wait()
    share = total / len(cores)
    per_name = sorted((after[w][1] - before[w]) * 1024 / share for w in before)
    peaks = sorted(after[w][1] / 1024 for w in before)
    equal = count == total and same_bytes(out, expected)
    print(f"sample sort, {len(cores)} workers: {elapsed:.1f} s, "
          f"{total / elapsed / len(cores) / 1e6:.2f} M names/s a worker")
    print("  peak per worker above its size before, bytes a name of its share: "
          + ", ".join(f"{b:.1f}" for b in per_name))
    print("  peak resident size per worker, MiB: " + ", ".join(f"{p:.0f}" for p in peaks))
    print(f"  disk beyond the input and vesmarin-sort's output, at most: {peak_disk / 1e9:.2f} "
          f"GB ({peak_disk / total:.1f} bytes a name)")
    print(f"  output bytes equal to vesmarin-sort --stable: {equal}", flush=True)
    if not equal:
        sys.exit(1)


if __name__ == "__main__":
    main()
