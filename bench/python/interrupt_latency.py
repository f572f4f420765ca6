"""How soon KeyboardInterrupt comes out of the module's sorts after SIGINT.

Sorts COUNT names (the realistic names of generate_names, repeated) once in
full, then again with SIGINT sent at eleven points spread over that time, in
both orders, through each call that runs the engine: vesmarin.sorted,
sort_chunk in memory and through runs (a budget of a tenth of the chunk),
and merge_sorted of four sorted pieces. Prints, for each, the seconds from the
signal to the exception in the caller, and the process's resident memory
after the interrupted calls against after the full one (all memory freed: no
growth).

Usage: python3 bench/python/interrupt_latency.py BUILD_DIR NAMES_FILE [COUNT [CALL ...]]
  NAMES_FILE: e.g. BUILD_DIR/bench/generate_names 4600000 1 > names.txt;
  COUNT: 10000000 by default; CALL: sorted, sort_chunk, sort_chunk_runs,
  merge_sorted (all by default). Pin it (taskset -c) on a shared machine.
"""
import os
import signal
import sys
import threading
import time


def resident_mb():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


def calls(vesmarin, names, order):
    """Each call by name, made ready: the work before it is done here."""
    text = b"".join(name + b"\n" for name in names)
    quarters = [b"".join(name + b"\n" for name in names[q::4]) for q in range(4)]
    pieces = [vesmarin.sort_chunk(quarters[q], [], order, part=q, any_length=True)[0]
              for q in range(4)]
    del quarters
    strings = [name.decode("utf-8", "surrogateescape") for name in names]
    return {
        "sorted": lambda: vesmarin.sorted(strings, order, any_length=True),
        "sort_chunk": lambda: vesmarin.sort_chunk(text, [], order, any_length=True),
        "sort_chunk_runs": lambda: vesmarin.sort_chunk(text, [], order, any_length=True,
                                                       budget=len(text) // 10),
        "merge_sorted": lambda: vesmarin.merge_sorted(pieces, order),
    }


def latencies_of(call, full):
    """The seconds from SIGINT to KeyboardInterrupt at k/12 of `full`;
    None where the call ended before its signal."""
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
            call()
            latencies.append(None)  # ended before the signal
            sender.join()  # which then comes here
        except KeyboardInterrupt:
            if latencies and latencies[-1] is None:
                continue
            latencies.append(time.monotonic() - sent[0])
            sender.join()
    return latencies


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    sys.path.insert(0, os.path.join(sys.argv[1], "python"))
    import vesmarin

    count = int(sys.argv[3]) if len(sys.argv) > 3 else 10_000_000
    wanted = sys.argv[4:] or ["sorted", "sort_chunk", "sort_chunk_runs", "merge_sorted"]
    with open(sys.argv[2], "rb") as names_file:
        lines = names_file.read().split(b"\n")[:-1]
    names = (lines * (count // len(lines) + 1))[:count]
    del lines
    print(f"{count} names; seconds from SIGINT to KeyboardInterrupt")
    print("| call | order | full call | at 1/12 ... 11/12 of it | worst | "
          "memory after full, interrupted |")
    print("|---|---|---|---|---|---|")
    for order in ("natural", "collation"):
        ready = calls(vesmarin, names, order)
        for name in wanted:
            call = ready[name]
            start = time.monotonic()
            call()
            full = time.monotonic() - start
            after_full = resident_mb()
            latencies = latencies_of(call, full)
            shown = " ".join("-" if t is None else f"{t:.3f}" for t in latencies)
            worst = max((t for t in latencies if t is not None), default=0)
            print(f"| {name} | {order} | {full:.2f} s | {shown} | {worst:.3f} s | "
                  f"{after_full:.0f} MB, {resident_mb():.0f} MB |", flush=True)
        del ready
    return 0


if __name__ == "__main__":
    sys.exit(main())
