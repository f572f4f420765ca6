"""Chunks sorted and ranges merged within a memory budget: a chunk beyond
it goes through sorted runs in temporary files, a range merges on several
threads, or streams into its file; the bytes stay vesmarin-sort --stable's,
and no temporary file is left, after success or error."""

import os
import subprocess
import sys
import tempfile
import unittest

import vesmarin
import vesmarin.dask
from module_test import ORDERS, realistic
from tool import tool_sorted

# Small enough that every chunk below is sorted in many runs, and every
# range of more than 32 KiB merged in several ranges side by side.
TINY = 16384


def sample_sorted(chunks, ranges, folder, target=None, **arguments):
    """The ranges of the sample sort of `chunks`, each chunk sorted within
    TINY bytes through runs in `folder`, each range merged on 3 threads into
    bytes, or into the file `target` when given: the ranges and the names
    merge_sorted_to_file counted."""
    reverse = arguments.pop("reverse", False)
    samples = [s for part, text in enumerate(chunks)
               for s in vesmarin.sample_chunk(text, 4 * ranges, part=part, **arguments)]
    splitters = vesmarin.choose_splitters(samples, ranges, reverse=reverse)
    pieces = [vesmarin.sort_chunk(text, splitters, part=part, reverse=reverse, threads=2,
                                  budget=TINY, temp_dir=folder, name=f"chunk{part}", **arguments)
              for part, text in enumerate(chunks)]
    arguments.pop("any_length", None)
    merged = []
    count = 0
    for r in range(len(splitters) + 1):
        range_pieces = [row[r] for row in pieces]
        if target is None:
            merged.append(vesmarin.merge_sorted(range_pieces, reverse=reverse, threads=3,
                                                budget=TINY, **arguments))
            continue
        count += vesmarin.merge_sorted_to_file(range_pieces, target, reverse=reverse, threads=3,
                                              budget=TINY, **arguments)
        with open(target, "rb") as file:
            merged.append(file.read())
    return merged, count


class BudgetLikeTheTool(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vesmarin-budget-test-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", self.folder], check=True))
        self.runs = os.path.join(self.folder, "runs")
        os.mkdir(self.runs)

    def test_runs_and_ranges_give_the_tools_bytes(self):
        names = realistic(8000, 5) + [b"IMG1.JPG", b"img1.jpg"] * 400
        # CR LF in two chunks, LF and a lone CR in the others, the last line
        # of each without an end.
        line_ends = [b"\r\n", b"\n", b"\r\n", b"\r"]
        chunks = [line_ends[k].join(names[k::4]) for k in range(4)]
        listing = [name for k in range(4) for name in names[k::4]]
        target = os.path.join(self.folder, "range.txt")
        for order in ("natural", "collation"):
            tool_options, arguments = ORDERS[order]
            for reverse in (False, True):
                options = (*tool_options, "--stable") + (("--reverse",) if reverse else ())
                expected = b"".join(n + b"\n" for n in tool_sorted(listing, *options))
                for into in (None, target):
                    with self.subTest(order=order, reverse=reverse, into=into):
                        ranges, count = sample_sorted(chunks, 2, self.runs, into,
                                                      reverse=reverse, **arguments)
                        self.assertEqual(b"".join(ranges), expected)
                        self.assertEqual(count, len(listing) if into else 0)
                        self.assertEqual(os.listdir(self.runs), [])

    def test_number_too_large_in_a_later_run_names_file_and_line(self):
        text = b"".join(b"name%d.txt\r\n" % k for k in range(2000)) + b"x2147483648\n"
        with self.assertRaises(vesmarin.ConvertError) as raised:
            vesmarin.sort_chunk(text, [], name="in/f.txt", first_line=10, budget=TINY,
                                temp_dir=self.runs)
        self.assertEqual(str(raised.exception),
                         "in/f.txt:2010: '2147483648' is not a valid integer value")
        self.assertEqual((raised.exception.index, raised.exception.name), (2000, b"x2147483648"))
        self.assertEqual(os.listdir(self.runs), [])
        self.assertEqual(vesmarin.sort_chunk(text, [], budget=TINY, temp_dir=self.runs,
                                             any_length=True)[0].count(b"\n"), 2001)

    def test_errors_leave_no_file(self):
        text = b"".join(b"name%d.txt\n" % k for k in range(3000))
        missing = os.path.join(self.folder, "missing")
        with self.assertRaisesRegex(OSError, "temporary run file in .*missing"):
            vesmarin.sort_chunk(text, [], budget=TINY, temp_dir=missing)
        with self.assertRaises(FileNotFoundError):
            vesmarin.merge_sorted_to_file([text], os.path.join(missing, "part"))
        for budget in (0, -1):
            with self.assertRaisesRegex(ValueError, "budget must be"):
                vesmarin.merge_sorted([text], budget=budget)
        # Files cut short by a file-size limit, in a process of its own: the
        # run's write and the range's write fail, and nothing is left.
        script = """
import os, resource, signal, sys, vesmarin
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (10000, 10000))
runs, target = sys.argv[1], sys.argv[2]
text = b"".join(b"name%d.txt\\n" % k for k in range(30000))
for call in (lambda: vesmarin.sort_chunk(text, [], budget=1 << 20, temp_dir=runs),
             lambda: vesmarin.merge_sorted_to_file([text], target, threads=2)):
    try:
        call()
    except OSError as error:
        print(error.errno, os.listdir(runs), os.path.exists(target))
"""
        target = os.path.join(self.folder, "part")
        done = subprocess.run([sys.executable, "-c", script, self.runs, target],
                              capture_output=True, text=True, check=False)
        import errno
        self.assertEqual(done.stdout.splitlines(), [f"{errno.EFBIG} [] False"] * 2, done.stderr)


class SampleSortWithinBudget(unittest.TestCase):
    """sample_sort on a cluster of two in-process workers with a tiny budget:
    every chunk through runs in the worker's local directory, the ranges
    streamed into their files."""

    def test_parts_are_the_tools_bytes(self):
        from distributed import Client, LocalCluster

        names = realistic(4000, 9)
        chunks = [b"\r\n".join(names[k::3]) + b"\r\n" for k in range(3)]
        listing = [name for k in range(3) for name in names[k::3]]
        expected = b"".join(n + b"\n" for n in tool_sorted(listing, "--stable"))
        with tempfile.TemporaryDirectory() as folder, \
                LocalCluster(n_workers=2, threads_per_worker=1, processes=False,
                             dashboard_address=None, local_directory=folder) as cluster, \
                Client(cluster) as client:
            outputs = [os.path.join(folder, f"part-{k}") for k in range(3)]
            count = vesmarin.dask.sample_sort(
                client, lambda chunk, lines: (chunk, "chunk", 1), chunks, None, outputs,
                budget=TINY)
            joined = b""
            for path in outputs:
                with open(path, "rb") as file:
                    joined += file.read()
            self.assertEqual((joined, count), (expected, len(names)))


if __name__ == "__main__":
    unittest.main()
