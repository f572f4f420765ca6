"""vesmarin beside natsort on the same names, in one run.

    PYTHONPATH=build/default/python python3 bench/python/natsort_compare.py \
        build/default/bench/generate_names [COUNT]

Times, each the best of its runs: vesmarin.sorted(names) against
natsort.natsorted(names), and sorted(names, key=vesmarin.natural_key)
against sorted(names, key=natsort_keygen()), on COUNT (10^6) realistic
names from generate_names, as str (decoded with surrogateescape, as
os.listdir gives them). Prints each time and the two ratios."""

import subprocess
import sys
import time

import natsort

import vesmarin


def best(label, runs, call):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        result = call()
        times.append(time.perf_counter() - start)
    print(f"{label:48s} {min(times):8.3f} s (best of {runs})", flush=True)
    return min(times), result


def main():
    generate = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    text = subprocess.run([generate, str(count)], capture_output=True, check=True).stdout
    names = [line.decode("utf-8", "surrogateescape") for line in text.splitlines()]
    print(f"{len(names)} realistic names from generate_names; natsort {natsort.__version__}")

    ours, ordered = best("vesmarin.sorted(names)", 5, lambda: vesmarin.sorted(names))
    theirs, _ = best("natsort.natsorted(names)", 2, lambda: natsort.natsorted(names))
    key = natsort.natsort_keygen()
    our_key, by_key = best("sorted(names, key=vesmarin.natural_key)", 3,
                           lambda: sorted(names, key=vesmarin.natural_key))
    their_key, _ = best("sorted(names, key=natsort_keygen())", 2, lambda: sorted(names, key=key))
    # Python's sort by the key is stable: --stable's order.
    assert by_key == vesmarin.sorted(names, stable=True)
    print(f"vesmarin.sorted / natsort.natsorted = {ours / theirs:.4f} (goal <= 0.02)")
    print(f"key=natural_key / key=natsort_keygen() = {our_key / their_key:.3f} (goal <= 0.3)")


if __name__ == "__main__":
    main()
