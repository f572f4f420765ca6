"""How soon KeyboardInterrupt comes out of vesmarin.sorted after SIGINT.

Sorts COUNT names (the realistic names of generate_names, repeated) once in
full, then again with SIGINT sent at eleven points spread over that time, in
both orders; prints, for each, the seconds from the signal to the exception
in the caller, and the process's resident memory after the interrupted sorts
against after the full one (all memory freed: no growth).

Usage: python3 bench/python/interrupt_latency.py BUILD_DIR NAMES_FILE [COUNT]
  NAMES_FILE: e.g. BUILD_DIR/bench/generate_names 4600000 1 > names.txt;
  COUNT: 10000000 by default. Pin it (taskset -c) on a shared machine.
"""
import os
import signal
import sys
import threading
import time


def resident_mb():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    sys.path.insert(0, os.path.join(sys.argv[1], "python"))
    import vesmarin

    count = int(sys.argv[3]) if len(sys.argv) > 3 else 10_000_000
    with open(sys.argv[2], "rb") as names_file:
        lines = names_file.read().split(b"\n")[:-1]
    names = [name.decode("utf-8", "surrogateescape")
             for name in (lines * (count // len(lines) + 1))[:count]]
    print(f"{count} names; seconds from SIGINT to KeyboardInterrupt")
    print("| order | full sort | at 1/12 ... 11/12 of it | worst | memory after full, interrupted |")
    print("|---|---|---|---|---|")
    for order in ("natural", "collation"):
        start = time.monotonic()
        vesmarin.sorted(names, order, any_length=True)
        full = time.monotonic() - start
        after_full = resident_mb()
        latencies = []
        for k in range(1, 12):
            sent = []

            def interrupt(delay=full * k / 12):
                time.sleep(delay)
                sent.append(time.monotonic())
                os.kill(os.getpid(), signal.SIGINT)

            sender = threading.Thread(target=interrupt)
            sender.start()
            try:
                vesmarin.sorted(names, order, any_length=True)
                latencies.append(None)  # ended before the signal
                sender.join()  # which then comes here
            except KeyboardInterrupt:
                if latencies and latencies[-1] is None:
                    continue
                latencies.append(time.monotonic() - sent[0])
                sender.join()
        shown = " ".join("-" if t is None else f"{t:.3f}" for t in latencies)
        worst = max((t for t in latencies if t is not None), default=0)
        print(f"| {order} | {full:.2f} s | {shown} | {worst:.3f} s | "
              f"{after_full:.0f} MB, {resident_mb():.0f} MB |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
