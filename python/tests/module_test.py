"""The module vesmarin against vesmarin-sort: the same order for every shape
of input, both orders, with and without ties kept, reversed, as bytes and as
str; and its errors."""

import os
import random
import subprocess
import sys
import unittest

import vesmarin
from tool import run_tool, tool_sorted


def realistic(count, seed):
    """Names of the shapes a listing has: one prefix set, numbers with and
    without leading zeros, letter case that differs, ties."""
    rng = random.Random(seed)
    stems = ["IMG_", "img_", "Track ", "report-", "a", "A", "x", "", "Ärger", "été", "zz"]
    suffixes = [".jpg", ".JPG", ".txt", "", " (copy).png", "b", "_final"]
    names = []
    for _ in range(count):
        number = str(rng.randrange(0, 3000)).zfill(rng.choice([0, 0, 3, 5]))
        names.append(rng.choice(stems) + number + rng.choice(suffixes))
    return [name.encode() for name in names]


# Each shape is a list of names as bytes.
SHAPES = {
    "ties": [b"a1.gif", b"A01.gif", b"A1.GIF", b"a001.gif", b"b", b"B", b"a1.gif"],
    "numbers": [b"A100A.gif", b"A11.gif", b"A2.gif", b"A10.gif", b"A1.gif", b"A0", b"A", b"A00"],
    "first number only": [b"x2y10", b"x2y9", b"x10y1", b"x02y3", b"x2"],
    "no digits": [b"banana", b"Apple", b"apple", b"_under", b"cherry", b"", b"~tilde"],
    "empty and blank": [b"", b" ", b"  ", b"", b"\t", b"a"],
    "utf-8": ["Ärger".encode(), "arger".encode(), "Zebra".encode(), "école".encode(),
              "ecole".encode(), "日本2".encode(), "日本10".encode(), "ß".encode()],
    "not utf-8": [b"x\xff1", b"x\xfe2", b"x\x801", b"\xc3", b"\xc3\xa9", b"e", b"x1"],
    "control bytes": [b"a\x01b", b"a\x02b", b"a\x1fb", b"a b", b"a\rb", b"a\nb", b"a\x7f"],
    "limit": [b"x2147483647", b"x2147483646", b"x02147483647", b"x1"],
    "realistic": realistic(3000, 1),
    # Long enough for the sort to run on several threads.
    "many": realistic(200_000, 2),
}
# Names whose first number is above 2147483647, for any_length.
LONG_NUMBERS = [b"x2147483648", b"x99999999999999999999", b"x3", b"x02147483648", b"y1", b"x"]

OPTIONS = {
    (): {},
    ("--stable",): {"stable": True},
    ("--reverse",): {"reverse": True},
    ("--reverse", "--stable"): {"reverse": True, "stable": True},
}
ORDERS = {
    "natural": ((), {}),
    "collation": (("--order=collation", "--locale=en_US"), {"order": "collation", "locale": "en_US"}),
    "collation sv": (("--order=collation", "--locale=sv_SE"), {"order": "collation", "locale": "sv_SE"}),
}


def as_str(name):
    return name.decode("utf-8", "surrogateescape")


class SortedLikeTheTool(unittest.TestCase):
    def test_each_shape_order_and_option(self):
        for shape, names in SHAPES.items():
            for order, (order_options, order_arguments) in ORDERS.items():
                for options, arguments in OPTIONS.items():
                    with self.subTest(shape=shape, order=order, options=options):
                        expected = tool_sorted(names, *order_options, *options)
                        got = vesmarin.sorted(names, **order_arguments, **arguments)
                        self.assertEqual(got, expected)
                        # A str comes back as itself, in the same place.
                        strings = [as_str(name) for name in names]
                        got_strings = vesmarin.sorted(strings, **order_arguments, **arguments)
                        self.assertEqual(got_strings, [as_str(name) for name in expected])

    def test_any_length(self):
        names = LONG_NUMBERS + SHAPES["numbers"]
        for options, arguments in OPTIONS.items():
            with self.subTest(options=options):
                self.assertEqual(vesmarin.sorted(names, any_length=True, **arguments),
                                 tool_sorted(names, "--any-length", *options))

    def test_user_collation_locale(self):
        names = SHAPES["utf-8"] + SHAPES["ties"]
        for locale in ("sv_SE.UTF-8", "de_DE", "C"):
            with self.subTest(locale=locale):
                expected = tool_sorted(names, "--order=collation", "--stable",
                                       user_locale=locale)
                saved = dict(__import__("os").environ)
                try:
                    env = __import__("os").environ
                    for variable in ("LC_ALL", "LANG"):
                        env.pop(variable, None)
                    env["LC_COLLATE"] = locale
                    got = vesmarin.sorted(names, "collation", stable=True)
                finally:
                    __import__("os").environ.clear()
                    __import__("os").environ.update(saved)
                self.assertEqual(got, expected)

    def test_mixed_str_and_bytes_come_back_as_given(self):
        names = ["a10", b"a2", "A1", b"a01"]
        got = vesmarin.sorted(names, stable=True)
        self.assertEqual(got, ["A1", b"a01", b"a2", "a10"])
        self.assertIs(got[0], names[2])

    def test_any_iterable(self):
        self.assertEqual(vesmarin.sorted(iter((b"b2", b"b10", b"b1"))), [b"b1", b"b2", b"b10"])
        self.assertEqual(vesmarin.sorted(()), [])


class KeysLikeTheTool(unittest.TestCase):
    """Python's own sort by the keys is stable: it gives --stable's order."""

    def test_sorted_by_key(self):
        for shape, names in SHAPES.items():
            with self.subTest(shape=shape, order="natural"):
                self.assertEqual(sorted(names, key=vesmarin.natural_key),
                                 tool_sorted(names, "--stable"))
            with self.subTest(shape=shape, order="collation"):
                self.assertEqual(sorted(names, key=lambda n: vesmarin.collation_key(n, "sv_SE")),
                                 tool_sorted(names, "--stable", "--order=collation",
                                             "--locale=sv_SE"))

    def test_str_and_bytes_have_one_key(self):
        for name in SHAPES["not utf-8"] + SHAPES["utf-8"]:
            with self.subTest(name=name):
                self.assertEqual(vesmarin.natural_key(as_str(name)), vesmarin.natural_key(name))
                self.assertEqual(vesmarin.collation_key(as_str(name), "de"),
                                 vesmarin.collation_key(name, "de"))

    def test_documented_key_bytes(self):
        # The examples of docs/sort-key.md.
        table = {
            b"": "00 00",
            b"ABC": "41 42 43 00 00",
            b"abc0": "41 42 43 00 00",
            b"ABC000": "41 42 43 00 00",
            b"ABC1": "41 42 43 00 01 10",
            b"ABCD": "41 42 43 44 00 00",
            b"A2.gif": "41 00 01 20 2E 47 49 46",
            b"A10.gif": "41 00 02 10 2E 47 49 46",
            b"A1.10": "41 00 01 10 2E 31 30",
            b"_a": "5F 41 00 00",
            b"a\0b": "41 01 01 42 00 00",
            b"A1\xff": "41 00 01 10 FE FF",
        }
        for name, key in table.items():
            with self.subTest(name=name):
                self.assertEqual(vesmarin.natural_key(name), bytes.fromhex(key))
        self.assertEqual(vesmarin.natural_key(b"x2147483648", any_length=True),
                         bytes.fromhex("58 00 0A 21 47 48 36 48"))
        self.assertEqual(vesmarin.natural_key(b"a" + b"5" * 300, any_length=True),
                         bytes.fromhex("41 00 F1 01 2C") + b"\x55" * 150)
        self.assertEqual(vesmarin.KEY_FORMAT, 1)

    def test_keys_and_keygen(self):
        names = SHAPES["realistic"]
        self.assertEqual(vesmarin.keys(names), [vesmarin.natural_key(n) for n in names])
        self.assertEqual(vesmarin.keys(names, "collation", locale="sv"),
                         [vesmarin.collation_key(n, "sv") for n in names])
        rows = [(name, k) for k, name in enumerate(names)]
        by_first = sorted(rows, key=vesmarin.keygen(key=lambda row: row[0]))
        self.assertEqual([row[0] for row in by_first], tool_sorted(names, "--stable"))
        reverse = sorted(names, key=vesmarin.keygen(order="collation", locale="en"), reverse=True)
        self.assertEqual(reverse, tool_sorted(names, "--stable", "--reverse", "--order=collation",
                                              "--locale=en"))

    def test_pandas_sort_values(self):
        import pandas

        names = SHAPES["realistic"]
        frame = pandas.DataFrame({"name": names, "row": range(len(names))})
        for key in (vesmarin.key_series, vesmarin.keygen()):
            with self.subTest(key=key):
                ordered = frame.sort_values("name", key=key, kind="stable")
                self.assertEqual(ordered["name"].tolist(), tool_sorted(names, "--stable"))

    def test_position_keys_rank_by_key_then_place(self):
        # Keys that are leading parts of others, digits packed to a 00 byte.
        names = SHAPES["ties"] + SHAPES["numbers"] + SHAPES["control bytes"] + [
            b"A100", b"A100\x01", b"A100 ", b"A1000", b"A100", b"a", b"a\x01", b"A10", b"A100"]
        # Two parts whose names interleave in the order.
        first, second = names[::2], names[1::2]
        keyed = list(zip(vesmarin.position_keys(first, 0, 0), first)) + list(
            zip(vesmarin.position_keys(second, 1, 0), second))
        self.assertEqual([name for _, name in sorted(keyed)], tool_sorted(first + second, "--stable"))
        # Lines count on from first_line, highest byte first.
        key = vesmarin.position_keys([b"a"], 7, 0x0102)[0]
        self.assertEqual(key, vesmarin.natural_key(b"a") + bytes.fromhex("00 00000007 0000000000000102"))

    def test_split_lines(self):
        table = {
            b"": [],
            b"a": [b"a"],
            b"a\n": [b"a"],
            b"a\r\nb\rc\nd": [b"a", b"b", b"c", b"d"],
            b"\n\n": [b"", b""],
            b"a\r\r\nb": [b"a", b"", b"b"],
            b"a\0b\n": [b"a\0b"],
        }
        for text, lines in table.items():
            with self.subTest(text=text):
                self.assertEqual(vesmarin.split_lines(text), lines)


class SampleSortLikeTheTool(unittest.TestCase):
    """A listing cut into chunks, each sampled, sorted and cut by the
    splitters, each range's pieces merged: the ranges in turn are what
    vesmarin-sort --stable writes."""

    @staticmethod
    def sample_sorted(chunks, ranges, threads=None, **arguments):
        reverse = arguments.pop("reverse", False)
        samples = [s for part, text in enumerate(chunks)
                   for s in vesmarin.sample_chunk(text, 4 * ranges, part=part, **arguments)]
        splitters = vesmarin.choose_splitters(samples, ranges, reverse=reverse)
        pieces = [vesmarin.sort_chunk(text, splitters, part=part, reverse=reverse,
                                      threads=threads, **arguments)
                  for part, text in enumerate(chunks)]
        arguments.pop("any_length", None)
        return [vesmarin.merge_sorted([row[r] for row in pieces], reverse=reverse, **arguments)
                for r in range(len(splitters) + 1)]

    def test_ranges_concatenated_as_the_tool_sorts(self):
        equal = [b"IMG1.JPG", b"img1.jpg", b"Img1.jpg"] * 300
        table = {
            "realistic": realistic(5000, 3),
            "ties": SHAPES["ties"] * 40,
            "every name equal": equal,
            "utf-8": SHAPES["utf-8"] * 30,
            "one name": [b"a"],
        }
        line_ends = [b"\n", b"\r\n", b"\r"]
        for case, names in table.items():
            # Each chunk ends its lines its own way, the last without an end.
            chunks = [line_ends[k % 3].join(names[k::4]) for k in range(4)]
            listing = [name for k in range(4) for name in names[k::4]]
            for order, (tool_options, arguments) in ORDERS.items():
                for reverse in (False, True):
                    with self.subTest(case=case, order=order, reverse=reverse):
                        options = (*tool_options, "--stable") + (("--reverse",) if reverse else ())
                        expected = b"".join(n + b"\n" for n in tool_sorted(listing, *options))
                        ranges = self.sample_sorted(chunks, 5, threads=2, reverse=reverse,
                                                    **arguments)
                        self.assertEqual(b"".join(ranges), expected)
                        if case == "every name equal":
                            # Split by position: the ranges stay about even.
                            sizes = [r.count(b"\n") for r in ranges]
                            self.assertLess(max(sizes), 2 * len(names) // 5, sizes)

    def test_any_length_and_empty_chunks(self):
        chunks = [b"x2147483648\nx3\n", b"", b"x99999999999999999999\ny1\nx\n"]
        listing = [n for text in chunks for n in vesmarin.split_lines(text)]
        expected = b"".join(n + b"\n" for n in tool_sorted(listing, "--stable", "--any-length"))
        self.assertEqual(b"".join(self.sample_sorted(chunks, 3, any_length=True)), expected)
        self.assertEqual(self.sample_sorted([b"", b""], 3), [b""])
        self.assertEqual(vesmarin.merge_sorted([]), b"")

    def test_number_too_large_names_chunk_and_line(self):
        text = b"a1\r\nb\rx2147483648\nx2147483649\n"
        for call in (lambda: vesmarin.sample_chunk(text, 2, name="in/f.txt", first_line=7),
                     lambda: vesmarin.sort_chunk(text, [], name="in/f.txt", first_line=7)):
            with self.assertRaises(vesmarin.ConvertError) as raised:
                call()
            self.assertEqual(str(raised.exception),
                             "in/f.txt:9: '2147483648' is not a valid integer value")
            self.assertEqual((raised.exception.index, raised.exception.name), (2, b"x2147483648"))
        # A file name that is not UTF-8 is shown as os.fsdecode shows it.
        for name in (b"in/f\xff.txt", "in/f\udcff.txt"):
            with self.assertRaisesRegex(vesmarin.ConvertError, "^in/f\udcff.txt:3: "):
                vesmarin.sort_chunk(text, [], name=name)
        self.assertEqual(vesmarin.sort_chunk(text, [], order="collation", locale="en_US"),
                         [b"a1\nb\nx2147483648\nx2147483649\n"])
        table = [
            (lambda: vesmarin.sort_chunk(b"a", [], threads=-1), ValueError, "threads must be"),
            (lambda: vesmarin.merge_sorted([b"a", "b"]), TypeError, "a piece must be bytes"),
            (lambda: vesmarin.choose_splitters([], 0), ValueError, "ranges must be"),
            (lambda: vesmarin.sample_chunk(b"a", 1, "up"), ValueError, "order must be"),
        ]
        for call, error, message in table:
            with self.subTest(message=message):
                with self.assertRaisesRegex(error, message):
                    call()


class Errors(unittest.TestCase):
    def test_number_too_large_as_the_tool_says(self):
        for names in ([b"a1", b"x2147483648", b"b"], [b"x99999999999", b"y1", b"x2"],
                      [b"x1"] * 5 + [b"x21474836470"], [b"a1", b"x" + b"9" * 100_000]):
            for options, arguments in OPTIONS.items():
                with self.subTest(names=names, options=options):
                    status, _, message = run_tool(names, *options)
                    self.assertEqual(status, 1)
                    # "vesmarin-sort: -:LINE: MESSAGE"
                    place, text = message.strip().split(": ", 2)[1:]
                    with self.assertRaises(vesmarin.ConvertError) as raised:
                        vesmarin.sorted(names, **arguments)
                    self.assertIsInstance(raised.exception, ValueError)
                    self.assertEqual(str(raised.exception), text)
                    self.assertEqual(raised.exception.index + 1, int(place.split(":")[1]))
                    self.assertIs(raised.exception.name, names[raised.exception.index])

    def test_a_long_run_is_shortened_as_the_tool_shortens_it(self):
        name = "x" + "9" * 1_000_000
        with self.assertRaises(vesmarin.ConvertError) as raised:
            vesmarin.natural_key(name)
        self.assertEqual(str(raised.exception),
                         "'99999999999999999999...' (1000000 digits) is not a valid integer value")
        self.assertIs(raised.exception.name, name)

    def test_root_collation_by_its_names(self):
        for locale in ("", "C", "POSIX", "root", "und"):
            with self.subTest(locale=locale):
                self.assertEqual(vesmarin.sorted(["z", "å"], "collation", locale=locale), ["å", "z"])
        self.assertEqual(vesmarin.sorted(["z", "å"], "collation", locale="sv_SE"), ["z", "å"])

    def test_keys_refuse_a_number_too_large_unless_any_length(self):
        with self.assertRaisesRegex(vesmarin.ConvertError,
                                    "^'2147483648' is not a valid integer value$"):
            vesmarin.natural_key("x2147483648")
        with self.assertRaises(vesmarin.ConvertError) as raised:
            vesmarin.keys(["a", "b", "c2147483648"])
        self.assertEqual(raised.exception.index, 2)
        self.assertLess(vesmarin.natural_key("x2147483648", any_length=True),
                        vesmarin.natural_key("x2147483649", any_length=True))
        self.assertEqual(vesmarin.sorted(["x2147483648", "x2"], any_length=True),
                         ["x2", "x2147483648"])

    def test_bad_arguments(self):
        table = [
            (lambda: vesmarin.sorted([b"a", 1]), TypeError, r"names\[1\] must be str or bytes, not int"),
            (lambda: vesmarin.sorted([None]), TypeError, "not NoneType"),
            (lambda: vesmarin.sorted("abc"), TypeError, "not one str or bytes"),
            (lambda: vesmarin.sorted(5), TypeError, "iterable of str or bytes, not int"),
            (lambda: vesmarin.sorted([], order="custom order"), ValueError,
             "order must be 'natural' or 'collation', not 'custom order'"),
            (lambda: vesmarin.sorted([], "collation", locale="xx_NOPE"), ValueError,
             "no collation for locale 'xx_NOPE'"),
            (lambda: vesmarin.sorted([], "collation", locale="../de"), ValueError, "no collation"),
            # Names ICU would only replace by a fallback (sv, the root).
            (lambda: vesmarin.sorted([], "collation", locale="sv_SW"), ValueError,
             "^no collation for locale 'sv_SW'$"),
            (lambda: vesmarin.collation_key(b"a", "xx_garbage"), ValueError,
             "^no collation for locale 'xx_garbage'$"),
            (lambda: vesmarin.collation_key(b"a", "x\x1b" + "y" * 1000), ValueError,
             r"^no collation for locale 'x\\033y{62}\.\.\.' \(1002 bytes\)$"),
            (lambda: vesmarin.sorted([], locale=5), TypeError, "locale must be a str or None, not int"),
            (lambda: vesmarin.natural_key(3), TypeError, "must be str or bytes, not int"),
            (lambda: vesmarin.collation_key(b"a", "xx_NOPE"), ValueError, "no collation"),
            (lambda: vesmarin.natural_key("\ud800"), UnicodeEncodeError, "surrogates not allowed"),
            (lambda: vesmarin.sorted(["\ud800"]), ValueError, "surrogates not allowed"),
            (lambda: vesmarin.keygen(order="natural order"), ValueError, "order must be"),
            (lambda: vesmarin.keygen(key=5), TypeError, "key must be callable"),
        ]
        for call, error, message in table:
            with self.subTest(message=message):
                with self.assertRaisesRegex(error, message):
                    call()

    @unittest.skipIf(os.environ.get("VESMARIN_SANITIZED"),
                     "AddressSanitizer reserves its shadow memory and ends the process on OOM")
    def test_out_of_memory_is_memory_error(self):
        # In a process of its own, its address space capped just above what
        # the names take: the sort's room cannot be had.
        script = """
import resource, vesmarin
names = [b"name%d.txt" % k for k in range(2_000_000)]
with open("/proc/self/statm") as statm:
    used = int(statm.read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (used + (8 << 20), resource.RLIM_INFINITY))
try:
    vesmarin.sorted(names)
except MemoryError:
    print("MemoryError")
"""
        done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                              check=False)
        self.assertEqual(done.stdout.strip(), "MemoryError", done.stderr)
        self.assertEqual(done.returncode, 0, done.stderr)


class Interrupted(unittest.TestCase):
    # In a process of its own, SIGINT sent while a large sort runs: Python's
    # handler runs during the sort, while the sort's own thread is at work (the
    # process has a thread more than before it; the signal comes from another
    # process), its KeyboardInterrupt comes out of the call, and the module
    # sorts again afterwards; a handler that does not raise leaves the sort to
    # finish. The same for each call that runs the engine: sorted, sort_chunk
    # in memory and through runs, merge_sorted, each long enough that the
    # signal comes well before it ends (and called again while the handler
    # raises, so that a signal that comes after one call meets the next).
    SCRIPT = """
import os, signal, subprocess, sys, vesmarin
order, raising, entry = sys.argv[1], sys.argv[2] == "raise", sys.argv[3]
count = 1_000_000 if entry.startswith("sort_chunk") else 2_000_000
names = ["IMG_%d.jpg" % ((k * 7919) % count) for k in range(count)]
text = "".join(name + "\\n" for name in names).encode()
lines = lambda result: b"".join(result).split(b"\\n")[:-1]
if entry == "sorted":
    call, lines = lambda: vesmarin.sorted(names, order), lambda result: result
elif entry == "sort_chunk":
    call = lambda: vesmarin.sort_chunk(text, [], order, threads=2)
elif entry == "sort_chunk in runs":
    call = lambda: vesmarin.sort_chunk(text, [], order, threads=2, budget=16 << 20)
else:
    quarters = ["".join(name + "\\n" for name in names[q::4]).encode() for q in range(4)]
    pieces = [vesmarin.sort_chunk(quarters[q], [], order, part=q)[0] for q in range(4)]
    call = lambda: [vesmarin.merge_sorted(pieces, order, threads=1)]
threads_before = len(os.listdir("/proc/self/task"))
seen = []
def handler(number, frame):
    seen.append(len(os.listdir("/proc/self/task")) > threads_before)
    if raising:
        raise KeyboardInterrupt
signal.signal(signal.SIGINT, handler)
# The signal once the call's own thread runs: the loops that hold the GIL
# before it run the handler too, with no thread to tell it from after the call.
subprocess.Popen(["sh", "-c", "while [ $(ls /proc/%d/task | wc -l) -le %d ]; do sleep 0.001; done; "
                  "kill -INT %d" % (os.getpid(), threads_before, os.getpid())])
try:
    for _ in range(20 if raising else 1):
        result = call()
    result = lines(result)
    keys = vesmarin.keys(result, order)
    print("finished", len(result) == len(names) and all(map(bytes.__le__, keys, keys[1:])),
          "during the sort" if seen == [True] else seen)
except KeyboardInterrupt as error:
    print(type(error).__name__, "during the sort" if seen == [True] else seen)
print("again", vesmarin.sorted(["a10", "a2", "A1"], order))
"""

    @unittest.skipUnless(os.path.isdir("/proc/self/task"), "threads are counted in /proc")
    def test_sigint_during_a_sort(self):
        cases = [("natural", "record", "sorted", "finished True during the sort")]
        for entry in ("sorted", "sort_chunk", "sort_chunk in runs", "merge_sorted"):
            for order in ("natural", "collation"):
                cases.append((order, "raise", entry, "KeyboardInterrupt during the sort"))
        for order, handler, entry, expected in cases:
            with self.subTest(order=order, handler=handler, entry=entry):
                done = subprocess.run([sys.executable, "-c", self.SCRIPT, order, handler, entry],
                                      capture_output=True, text=True, check=False,
                                      env=dict(os.environ, LC_ALL="C.UTF-8"))
                self.assertEqual(done.returncode, 0, done.stderr)
                lines = done.stdout.splitlines()
                self.assertEqual(lines[0], expected, done.stderr)
                again = ("again ['A1', 'a2', 'a10']" if order == "natural"
                         else "again ['A1', 'a10', 'a2']")
                self.assertEqual(lines[1], again, done.stderr)

if __name__ == "__main__":
    unittest.main()
