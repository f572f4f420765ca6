#!/usr/bin/env python3
"""vesmarin-sort against GNU sort on generated inputs where both must agree.

Under LC_ALL=C the natural order of lines with no digits and no lower-case
letters is their byte order, which is GNU sort's; numeric keys agree where
no two lines tie on them (or -s or -u keep the whole lines out, or the lines'
other bytes hold no digits and tell them apart). On such inputs the output
bytes, standard error (the program's name aside) and exit status must be
GNU sort's, for every option set below, sorting, checking and merging, and
with --debug its underlines and warnings, the name of the order aside.

Then the self-check, for every option set, on inputs of any bytes (lower
case, digits, leading zeros, ties): -m of the tool's own sorted output gives
that output, and -c accepts it.

Usage: gnu_sort_differential_test.py VESMARIN-SORT [GNU-SORT]
"""

import os
import random
import subprocess
import sys
import tempfile

SEED = 28
CASES_PER_SET = 5

UPPER = "ABCXYZ"
PUNCTUATION = "-._,:"
NO_DIGITS = UPPER + PUNCTUATION


# ---- input generators: rng -> list of lines (str, ASCII) ----

def word(rng, letters=NO_DIGITS, most=4):
    return "".join(rng.choice(letters) for _ in range(rng.randint(0, most)))


def blanks(rng):
    return rng.choice(["", " ", "  ", "\t", " \t"])


def names(rng):
    """Whole lines without digits or lower case, some repeated."""
    pool = [word(rng, NO_DIGITS + " ", 6) for _ in range(rng.randint(1, 12))]
    return [rng.choice(pool) for _ in range(rng.randint(0, 25))]


def fields(rng):
    """Blank-separated fields, leading blanks too, keys that tie often."""
    pool = [word(rng, UPPER, 2) for _ in range(4)]
    return [blanks(rng) + blanks(rng).join(rng.choice(pool) for _ in range(rng.randint(0, 4)))
            + blanks(rng) for _ in range(rng.randint(0, 25))]


def csv(rng):
    """Comma-separated fields, empty ones among them."""
    pool = [word(rng, UPPER + " -", 2) for _ in range(4)]
    return [",".join(rng.choice(pool) for _ in range(rng.randint(0, 4)))
            for _ in range(rng.randint(0, 25))]


def number_text(rng, value, human):
    """`value` (an int of hundredths) spelled as sort -n reads it."""
    negative = value < 0
    whole, hundredths = divmod(abs(value), 100)
    text = "0" * rng.choice([0, 0, 1, 2]) + str(whole)
    if hundredths:
        text += "." + ("%02d" % hundredths).rstrip("0") + "0" * rng.choice([0, 1])
    elif rng.random() < 0.2:
        text = text if whole else rng.choice(["0", ".0", "0."])
    if negative:
        text = "-" + text
    unit = rng.choice(["", "", "K", "M", "G", "k"]) if human else rng.choice(["", "", "X", ","])
    return blanks(rng).replace("\t", " ") + text + unit


def unique_sizes(rng, human):
    """A number a line, each value once, then a TAB and a name."""
    values = rng.sample(range(-200000, 200000), rng.randint(0, 25))
    return [number_text(rng, v, human) + "\t" + word(rng) for v in values]


def tied_sizes(rng, human):
    """Numbers with ties, some no number at all (0), then text."""
    pool = [rng.randint(-300, 300) * rng.choice([1, 100]) for _ in range(5)]
    lines = []
    for _ in range(rng.randint(0, 25)):
        if rng.random() < 0.15:
            lines.append(rng.choice(["", "-", ".", "X", " -X", "-.", "+5"]) + " " + word(rng))
        else:
            lines.append(number_text(rng, rng.choice(pool), human) + " " + word(rng))
    return lines


def sizes_then_names(rng, human):
    """du-style lines: sizes that tie, then a TAB and a name no other line has."""
    pool = [rng.randint(0, 40) * 100 for _ in range(4)]
    chosen = rng.sample(range(6 ** 5), rng.randint(0, 25))
    return [number_text(rng, rng.choice(pool), human) + "\t/"
            + "".join(UPPER[n // 6 ** k % 6] for k in range(5)) for n in chosen]


def many_names(rng):
    """Enough lines to go through runs under -S 16K."""
    return [word(rng, NO_DIGITS + " ", 12) for _ in range(rng.randint(1500, 2500))]


def anything(rng):
    """Lines of any case, digits and leading zeros: the self-check's input."""
    pool = ["a1", "A01", "a1 b", "A1 B", "x2 10", "X02 9", "b", "B", " 3K", "3k", "-2", "10 z",
            "010 Z", "1.5 y", "1.50 Y", ""]
    return [rng.choice(pool) + rng.choice(["", "", " a", "\tB2", ",c"])
            for _ in range(rng.randint(0, 30))]


GENERATORS = {
    "names": names,
    "fields": fields,
    "csv": csv,
    "unique_n": lambda rng: unique_sizes(rng, False),
    "unique_h": lambda rng: unique_sizes(rng, True),
    "tied_n": lambda rng: tied_sizes(rng, False),
    "tied_h": lambda rng: tied_sizes(rng, True),
    "du_n": lambda rng: sizes_then_names(rng, False),
    "du_h": lambda rng: sizes_then_names(rng, True),
    "many": many_names,
}

TAB = "\t"

# (options, generator, mode): mode "sort" sorts the input; "check" runs
# the options (with -c or -C) on the input and on GNU's sorted input; "merge"
# cuts the input into files, each sorted by GNU sort, and merges them.
OPTION_SETS = [
    ([], "names", "sort"),
    (["-r"], "names", "sort"),
    (["-s"], "names", "sort"),
    (["-u"], "names", "sort"),
    (["-r", "-u"], "names", "sort"),
    (["-z"], "names", "sort"),
    (["-k2"], "fields", "sort"),
    (["-k2,2"], "fields", "sort"),
    (["-k2,2", "-k1,1r"], "fields", "sort"),
    (["-r", "-k1.2,2b"], "fields", "sort"),
    (["-s", "-k2,2"], "fields", "sort"),
    (["-s", "-r", "-k2,2"], "fields", "sort"),
    (["-u", "-k2,2"], "fields", "sort"),
    (["-u", "-r", "-k3b,3"], "fields", "sort"),
    (["-z", "-k2,2"], "fields", "sort"),
    (["-t", ",", "-k2,2"], "csv", "sort"),
    (["-t", ",", "-k3,3r", "-k1,1"], "csv", "sort"),
    (["-t", ",", "-u", "-k2"], "csv", "sort"),
    (["-n"], "unique_n", "sort"),
    (["-r", "-n"], "unique_n", "sort"),
    (["-k1,1n"], "unique_n", "sort"),
    (["-h"], "unique_h", "sort"),
    (["-k1,1hr", "-k2"], "unique_h", "sort"),
    (["-s", "-n"], "tied_n", "sort"),
    (["-s", "-r", "-k1,1n"], "tied_n", "sort"),
    (["-u", "-n"], "tied_n", "sort"),
    (["-s", "-h"], "tied_h", "sort"),
    (["-u", "-r", "-h"], "tied_h", "sort"),
    (["-s", "-z", "-n"], "tied_n", "sort"),
    (["-t", TAB, "-k1,1n", "-k2"], "du_n", "sort"),
    (["-k1,1h", "-k2"], "du_h", "sort"),
    (["-r", "-t", TAB, "-k1,1h", "-k2"], "du_h", "sort"),
    (["-S", "16K"], "many", "sort"),
    (["-S", "16K", "-r", "-k2"], "many", "sort"),
    (["-c"], "names", "check"),
    (["-C", "-r"], "names", "check"),
    (["-c", "-u"], "names", "check"),
    (["-c", "-k2,2"], "fields", "check"),
    (["-c", "-r", "-k1,1"], "fields", "check"),
    (["-C", "-z", "-k2,2"], "fields", "check"),
    (["-c", "-s", "-n"], "tied_n", "check"),
    (["-c", "-h"], "unique_h", "check"),
    (["-c", "-u", "-k1,1n"], "tied_n", "check"),
    (["-C", "-t", TAB, "-k1,1n", "-k2"], "du_n", "check"),
    (["-m"], "names", "merge"),
    (["-m", "-r"], "names", "merge"),
    (["-m", "-u"], "names", "merge"),
    (["-m", "-k2,2"], "fields", "merge"),
    (["-m", "-r", "-k1,1"], "fields", "merge"),
    (["-m", "-s", "-r", "-k2,2"], "fields", "merge"),
    (["-m", "-u", "-k2,2"], "fields", "merge"),
    (["-m", "-z", "-k2"], "fields", "merge"),
    (["-m", "-t", ",", "-k2,2r"], "csv", "merge"),
    (["-m", "-n"], "unique_n", "merge"),
    (["-m", "-s", "-h"], "tied_h", "merge"),
    (["-m", "-u", "-r", "-n"], "tied_n", "merge"),
    (["-m", "-k1,1h", "-k2"], "du_h", "merge"),
    (["-m", "-S", "16K", "-k2"], "many", "merge"),
    (["--debug"], "names", "sort"),
    (["--debug", "-s", "-k2,2"], "fields", "sort"),
    (["--debug", "-r", "-k1.2,2b", "-k3.2b"], "fields", "sort"),
    (["--debug", "-z", "-k2"], "fields", "sort"),
    (["--debug", "-t", ",", "-k2,1", "-k3"], "csv", "sort"),
    (["--debug", "-n"], "unique_n", "sort"),
    (["--debug", "-k1,1h", "-k2"], "du_h", "sort"),
    (["--debug", "-r", "-u", "-k1,1n"], "tied_n", "sort"),
    (["--debug", "-h", "-s", "-k2b,2", "-k1"], "tied_h", "sort"),
    (["--debug", "-r", "-s", "-k1,1b"], "fields", "sort"),
    (["--debug", "-m", "-k2,2"], "fields", "merge"),
    # Global -b and -f: ignored where every key has letters of its own.
    (["--debug", "-b", "-f", "-k1,1n"], "unique_n", "sort"),
    (["--debug", "-b", "-k1,1"], "fields", "sort"),
    (["--debug", "-f"], "names", "sort"),
]

# Cases written out: the input and what both must give.
FIXED = [
    # -r reverses the whole line that breaks the keys' tie when merging too.
    (["-m", "-r", "-k1,1"], ["A B\nA A\n"]),
    (["-c", "-r", "-k1,1"], ["A B\nA A\n"]),
    (["-m", "-k1"], ["A\n", "A\n", "B\n"]),
    # --debug: a TAB shown as '>', a control byte taking no column.
    (["--debug", "-k2"], ["\x01A\tB C\n-\n"]),
]

# GNU sort's name for the order of text, and vesmarin-sort's.
GNU_TEXT_ORDER = b"text ordering performed using simple byte comparison"
NATURAL_ORDER = (b"names ordered in the natural order: the first number by its value, "
                 b"ASCII letters without case")


def env():
    e = dict(os.environ)
    e["LC_ALL"] = "C"
    return e


def run(program, arguments, stdin=b""):
    # GNU sort names itself by argv[0]: "sort", wherever it is.
    done = subprocess.run([os.path.basename(program)] + arguments, executable=program,
                          input=stdin, capture_output=True, env=env(), timeout=60)
    return done.returncode, done.stdout, done.stderr


def without_name(stderr, name):
    """Standard error with the program's name at the start of each line cut off."""
    prefix = name.encode() + b": "
    return b"\n".join(line[len(prefix):] if line.startswith(prefix) else line
                      for line in stderr.split(b"\n"))


class Runner:
    def __init__(self, tool, gnu, work):
        self.tool, self.gnu, self.work = tool, gnu, work
        self.failures = 0
        self.files = 0

    def write(self, data):
        self.files += 1
        path = os.path.join(self.work, "in%d" % self.files)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def fail(self, what, arguments, inputs, ours, theirs):
        self.failures += 1
        print("FAIL %s: vesmarin-sort %s" % (what, " ".join(repr(a) for a in arguments)))
        for data in inputs:
            print("  input: %r" % data[:600])
        print("  vesmarin-sort: status %d, out %r, err %r" % (ours[0], ours[1][:600], ours[2]))
        if theirs is not None:
            print("  GNU sort:      status %d, out %r, err %r" % (theirs[0], theirs[1][:600],
                                                                 theirs[2]))

    def compare(self, arguments, inputs):
        paths = [self.write(data) for data in inputs]
        ours = run(self.tool, arguments + paths)
        theirs = run(self.gnu, arguments + paths)
        theirs = (theirs[0], theirs[1], theirs[2].replace(GNU_TEXT_ORDER, NATURAL_ORDER))
        same = (ours[0] == theirs[0] and ours[1] == theirs[1]
                and without_name(ours[2], "vesmarin-sort") == without_name(theirs[2], "sort"))
        if not same:
            self.fail("differs from GNU sort", arguments, inputs, ours, theirs)

    def self_check(self, arguments, data):
        """-m of the tool's own output is that output; -c accepts it."""
        options = [a for a in arguments if a not in ("-c", "-C", "-m", "--debug")]
        status, out, err = run(self.tool, options, data)
        if status != 0:
            self.fail("sort failed", options, [data], (status, out, err), None)
            return
        merged = run(self.tool, ["-m"] + options, out)
        if merged != (0, out, b""):
            self.fail("-m of the sorted output changes it", ["-m"] + options, [out], merged, None)
        checked = run(self.tool, ["-c"] + options, out)
        if checked != (0, b"", b""):
            self.fail("-c refuses the sorted output", ["-c"] + options, [out], checked, None)


def encode(lines, arguments):
    end = "\0" if "-z" in arguments else "\n"
    return "".join(line + end for line in lines).encode("ascii")


def main():
    tool = sys.argv[1]
    gnu = sys.argv[2] if len(sys.argv) > 2 else "sort"
    with tempfile.TemporaryDirectory() as work:
        runner = Runner(tool, gnu, work)
        for arguments, inputs in FIXED:
            runner.compare(arguments, [data.encode() for data in inputs])
        for index, (arguments, generator, mode) in enumerate(OPTION_SETS):
            for case in range(CASES_PER_SET):
                rng = random.Random("%d/%d/%d" % (SEED, index, case))
                data = encode(GENERATORS[generator](rng), arguments)
                if mode == "sort":
                    runner.compare(arguments, [data])
                elif mode == "check":
                    runner.compare(arguments, [data])
                    sort_options = [a for a in arguments if a not in ("-c", "-C")]
                    runner.compare(arguments, [run(gnu, sort_options, data)[1]])
                else:
                    end = b"\0" if "-z" in arguments else b"\n"
                    lines = data.split(end)[:-1]
                    parts = [[] for _ in range(rng.randint(1, 3))]
                    for line in lines:
                        rng.choice(parts).append(line + end)
                    sort_options = [a for a in arguments if a not in ("-m", "--debug")]
                    runner.compare(arguments, [run(gnu, sort_options, b"".join(part))[1]
                                               for part in parts])
                runner.self_check(arguments, encode(anything(rng), arguments))
        # Lines equal in the natural order but not in bytes keep their file
        # order, then their line order, as -m says (GNU's byte order differs).
        a1 = runner.write(b"a1\nA1\n")
        a01 = runner.write(b"A01\n")
        merged = run(tool, ["-m", "-k1", a1, a01])
        if merged != (0, b"a1\nA1\nA01\n", b""):
            runner.fail("-m keeps equal lines in file order", ["-m", "-k1"], [b"a1\nA1\n", b"A01\n"],
                        merged, None)
        if runner.failures:
            print("%d failures" % runner.failures)
            return 1
        print("vesmarin-sort agrees with %s" % gnu)
        return 0


if __name__ == "__main__":
    sys.exit(main())
