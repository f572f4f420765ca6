"""The Dask sample sort of a folder of names beside vesmarin-sort --stable.

    PYTHONPATH=build/default/python /usr/bin/python3 bench/python/dask_sort.py \
        build/default/bench/generate_names build/default/cli/vesmarin-sort WORK \
        [--names 10000000] [--files 40] [--cores 2,3,4] [--workers 1,2,3] [--runs 3] \
        [--hosts]

Writes NAMES realistic names (generate_names, a seed a file) into FILES files
in WORK/in. For each count W of --workers (by default one a core of CORES):
sorts them with vesmarin-sort --stable pinned to the first W of CORES
(taskset; GNU time: wall time and peak memory), then starts a scheduler and
W workers of one thread each, worker k pinned to core k of CORES
(`taskset -c N dask-worker --nthreads 1`), the scheduler and this process
on the last of CORES (they mostly wait), and times vesmarin.sort_folder.sort_folder (the
sample sort: each chunk sampled, sorted and cut on the engine's one thread,
each range merged and written) from the first read to the last part
closed, the cluster already running: the median of RUNS, names a second
per worker, the scaling efficiency T1 / (W x TW) where 1 is among the
counts, and each worker's peak resident size (VmHWM, reset before each
run) minus its size before the run, in bytes a name of its share. With
--hosts the scheduler (and this process) and each worker are hosts of their
own, network namespaces on a bridge (as root; python/tests/dask_hosts.py),
so that the pieces cross the workers' network interfaces. Checks every
run's parts, concatenated, against vesmarin-sort's output byte for byte;
last the command `python3 -m vesmarin.sort_folder` itself, with its own
local cluster of the largest W workers, as a whole process pinned to those
cores, against the tool on them."""

import argparse
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "python", "tests"))

from dask_hosts import Cluster  # noqa: E402

from vesmarin.sort_folder import input_files, sort_folder  # noqa: E402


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


def tool_median(options, cores, paths, expected):
    walls = []
    for _ in range(options.runs):
        timing = subprocess.run(["taskset", "-c", ",".join(map(str, cores)), "/usr/bin/time",
                                 "-f", "%e %M", options.tool, "--stable", "-o", expected, *paths],
                                capture_output=True, text=True, check=True)
        wall, peak = timing.stderr.split()[-2:]
        walls.append(float(wall))
    return statistics.median(walls), int(peak)


def sample_sorts(options, cores, own_core, inputs, total, expected):
    """The sample sort's RUNS times on a cluster of a worker a core, and each
    run's peaks per worker in bytes a name of its share."""
    work = os.path.join(options.work, f"cluster-{len(cores)}")
    os.makedirs(work)
    got = os.path.join(options.work, "dask.out")
    times, per_name, equal = [], [], True
    with Cluster(work, len(cores), hosts=options.hosts, cores=cores,
                 scheduler_core=own_core) as cluster:
        # This process beside the scheduler, on its host; the client's
        # threads start after.
        if options.hosts:
            cluster.network.enter(0)
        from distributed import Client

        with Client(cluster.address) as client:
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
        if options.hosts:
            cluster.network.leave()
            sent = [cluster.network.sent_bytes(k) for k in range(1, len(cores) + 1)]
            print(f"  bytes sent through the workers' interfaces: {sum(sent) / 1e6:.0f} MB in "
                  f"{options.runs} runs")
    return times, per_name, equal


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("generate")
    parser.add_argument("tool")
    parser.add_argument("work")
    parser.add_argument("--names", type=int, default=10_000_000)
    parser.add_argument("--files", type=int, default=40)
    parser.add_argument("--cores", default="2,3,4")
    parser.add_argument("--workers", help="worker counts, each a run of its own (default: "
                                          "one a core of CORES)")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--hosts", action="store_true",
                        help="the scheduler and each worker on a network namespace of its own")
    options = parser.parse_args()
    all_cores = [int(core) for core in options.cores.split(",")]
    counts = ([int(w) for w in options.workers.split(",")] if options.workers
              else [len(all_cores)])
    # Beside the last worker where all cores have one: the scheduler and
    # the client mostly wait.
    own_core = all_cores[-1]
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
    where = "hosts of their own (network namespaces)" if options.hosts else "127.0.0.1"
    print(f"{total} names, {size / 1e6:.0f} MB in {len(paths)} files; workers on cores "
          f"{options.cores} on {where}; scheduler and client on core {own_core}")

    expected = os.path.join(options.work, "vesmarin-sort.out")
    medians, all_equal = {}, True
    for workers in counts:
        cores = all_cores[:workers]
        wall, peak = tool_median(options, cores, paths, expected)
        print(f"{workers} workers, cores {','.join(map(str, cores))}")
        print(f"  vesmarin-sort --stable on those cores: median {wall:.2f} s, peak "
              f"{peak / 1024:.0f} MiB, {total / wall / workers / 1e6:.2f} M names/s a core")
        times, per_name, equal = sample_sorts(options, cores, own_core, inputs, total, expected)
        elapsed = medians[workers] = statistics.median(times)
        all_equal = all_equal and equal
        print("  sample sort: " + ", ".join(f"{t:.2f}" for t in times)
              + f" s; median {elapsed:.2f} s, {total / elapsed / workers / 1e6:.2f} M names/s "
              "a worker" + (f", scaling efficiency {medians[1] / (workers * elapsed):.2f}"
                            if 1 in medians else ""))
        print("  peak per worker above its size before, bytes a name of its share: "
              + "; ".join(", ".join(f"{b:.0f}" for b in run) for run in per_name))
        print(f"  output bytes equal to vesmarin-sort --stable in every run: {equal}")

    workers = max(counts)
    cores = ",".join(map(str, all_cores[:workers]))
    wall, _ = tool_median(options, all_cores[:workers], paths, expected)
    command = os.path.join(options.work, "command")
    start = time.perf_counter()
    subprocess.run(["taskset", "-c", cores, sys.executable, "-m", "vesmarin.sort_folder",
                    inputs, command, "--quiet", "--workers", str(workers)], check=True)
    whole = time.perf_counter() - start
    got = os.path.join(options.work, "dask.out")
    concatenate(command, got)
    same = filecmp.cmp(got, expected, shallow=False)
    print(f"python3 -m vesmarin.sort_folder --workers {workers} as a whole process on cores "
          f"{cores}: {whole:.2f} s, {whole / wall:.2f} x vesmarin-sort --stable's {wall:.2f} s "
          f"there; output equal: {same}")
    if not (all_equal and same):
        sys.exit(1)


if __name__ == "__main__":
    main()
