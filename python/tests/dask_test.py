"""The Dask sort on a cluster of worker processes that the test starts on
127.0.0.1 and closes, checked byte for byte against vesmarin-sort --stable."""

import io
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

import dask.bag
import dask.dataframe
import pandas
from distributed import Client, LocalCluster

import vesmarin
import vesmarin.dask
from vesmarin import sort_folder
from tool import TOOL, environment, tool_sorted


def realistic_lines(count, line_ends):
    """Names of a listing's shapes, their lines ended in turn by each of
    `line_ends`."""
    stems = ["IMG_", "img_", "Track ", "a", "A", "\u00c4rger", "zz"]
    suffixes = [".jpg", ".JPG", "", " (copy).png"]
    lines = [(stems[k * 7 % len(stems)] + str(k * 37 % 1000).zfill(k % 3 * 2)
              + suffixes[k % len(suffixes)]).encode() + line_ends[k % len(line_ends)]
             for k in range(count)]
    return b"".join(lines)

# Files of one folder: ties across files, CR LF and lone CR line ends, a
# file without a final line end, an empty file, bytes that are not UTF-8.
FILES = {
    "a.txt": b"A10.gif\nA2.gif\na1.gif\n",
    "b.txt": b"A01.gif\r\nA1.GIF\r\nB\rb\n",
    "c.txt": b"",
    "d.txt": b"x\xff2\nx\xfe10\nZebra\n\xc3\xa9cole\nArger\n\xc3\x84rger\n",
    "e.txt": b"a1.gif\nA100A.gif\nA11.gif\n\nlast",
    "f 10.txt": "".join(f"IMG_{k % 97:04d}.JPG\nimg_{k % 89}.jpg\n" for k in range(400)).encode(),
    "f 9.txt": b"a1.gif\nA1.gif\n",
}


class DaskSort(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vesmarin-dask-test-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        cls.inputs = os.path.join(cls.folder, "in")
        os.mkdir(cls.inputs)
        for name, text in FILES.items():
            with open(os.path.join(cls.inputs, name), "wb") as file:
                file.write(text)
        cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        cls.addClassCleanup(cluster.close)
        cls.client = Client(cluster)
        cls.addClassCleanup(cls.client.close)
        cls.address = cluster.scheduler_address

    def tool_output(self, *options):
        paths = [os.path.join(self.inputs, name) for name in sorted(FILES, key=os.fsencode)]
        return subprocess.run([TOOL, "--stable", *options, *paths], capture_output=True,
                              env=environment(), check=True).stdout

    def output(self, name):
        return os.path.join(self.folder, name)

    def concatenated(self, folder):
        parts = sorted(os.listdir(folder))
        self.assertTrue(all(part.startswith("part-") for part in parts), parts)
        data = b""
        for part in parts:
            with open(os.path.join(folder, part), "rb") as file:
                data += file.read()
        return data, len(parts)

    def test_folder_into_parts_as_the_tool_sorts(self):
        table = [
            ("natural", {}, ()),
            ("natural, 5 parts", {"npartitions": 5}, ()),
            ("collation", {"order": "collation", "locale": "sv_SE"},
             ("--order=collation", "--locale=sv_SE")),
        ]
        for k, (case, arguments, options) in enumerate(table):
            with self.subTest(case=case):
                out = self.output(f"out{k}")
                count = sort_folder.sort_folder(self.client, self.inputs, out,
                                                show_progress=False, **arguments)
                data, parts = self.concatenated(out)
                expected = self.tool_output(*options)
                self.assertEqual(data, expected)
                self.assertEqual(count, expected.count(b"\n"))
                self.assertEqual(parts, arguments.get("npartitions", len(FILES)))

    def folder_of(self, name, files):
        folder = self.output(name)
        os.mkdir(folder)
        for file, text in files.items():
            with open(os.path.join(folder, file), "wb") as out:
                out.write(text)
        return folder

    def tool_output_of(self, folder, *options):
        paths = [os.path.join(folder, name) for name in sorted(os.listdir(folder), key=os.fsencode)]
        return subprocess.run([TOOL, "--stable", *options, *paths], capture_output=True,
                              env=environment(), check=True).stdout

    def test_shapes_orders_and_cut_files_as_the_tool_sorts(self):
        shapes = {
            "every name equal": {f"{k}.txt": b"IMG1.JPG\nimg1.jpg\r\nImg1.jpg\r" * 200
                                 for k in range(3)},
            "one file holding everything": {"all.txt": realistic_lines(3000, [b"\r\n", b"\r",
                                                                            b"\n"])},
            "empty files": {"a.txt": b"", "b.txt": b"b\nA\na", "c.txt": b"", "d.txt": b"\n"},
        }
        orders = [
            ("natural", {}, ()),
            ("collation", {"order": "collation", "locale": "sv_SE"},
             ("--order=collation", "--locale=sv_SE")),
            ("natural reversed", {"reverse": True}, ("--reverse",)),
            ("collation reversed", {"order": "collation", "locale": "sv_SE", "reverse": True},
             ("--order=collation", "--locale=sv_SE", "--reverse")),
        ]
        for k, (shape, files) in enumerate(shapes.items()):
            inputs = self.folder_of(f"shape{k}", files)
            for j, (order, arguments, options) in enumerate(orders):
                with self.subTest(shape=shape, order=order):
                    out = self.output(f"shape{k}-out{j}")
                    # Chunks of a few hundred bytes: files are cut, between
                    # the CR and LF of a line end too.
                    count = sort_folder.sort_folder(self.client, inputs, out, npartitions=4,
                                                    show_progress=False, chunk_bytes=301,
                                                    **arguments)
                    data, parts = self.concatenated(out)
                    expected = self.tool_output_of(inputs, *options)
                    self.assertEqual(data, expected)
                    self.assertEqual((count, parts), (expected.count(b"\n"), 4))
                    if shape == "every name equal":
                        # Split by input position: the parts stay about even.
                        sizes = [os.path.getsize(os.path.join(out, p)) for p in os.listdir(out)]
                        self.assertLess(max(sizes), len(expected) // 2, sizes)

    def test_number_too_large_in_a_cut_file_names_its_line(self):
        inputs = self.folder_of("cut-bad-in", {
            "names.txt": realistic_lines(500, [b"\n", b"\r\n"]) + b"x2147483648\r\nb\n"})
        out = self.output("cut-bad-out")
        with self.assertRaises(vesmarin.ConvertError) as raised:
            sort_folder.sort_folder(self.client, inputs, out, show_progress=False,
                                    chunk_bytes=500)
        self.assertEqual(str(raised.exception), os.path.join(inputs, "names.txt")
                         + ":501: '2147483648' is not a valid integer value")
        self.assertFalse(os.path.exists(out))

    def test_command_gives_one_line_for_an_error_and_the_umask_to_its_output(self):
        inputs = self.folder_of("command-in", {"a.txt": b"a2\na10\n",
                                               "b.txt": b"a1\nx2147483648\n"})
        command = [sys.executable, "-m", "vesmarin.sort_folder", inputs, "--workers", "2",
                   "--quiet"]
        out = self.output("command-out")
        done = subprocess.run([*command, out], capture_output=True, text=True, check=False)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stderr, "sort_folder: " + os.path.join(inputs, "b.txt")
                         + ":2: '2147483648' is not a valid integer value\n")
        self.assertFalse(os.path.exists(out))
        self.assertFalse([n for n in os.listdir(self.folder) if n.startswith(".vesmarin-sort-")])
        old = os.umask(0o027)
        try:
            done = subprocess.run([*command, out, "--any-length"], capture_output=True,
                                  text=True, check=False)
        finally:
            os.umask(old)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o750)
        self.assertEqual(self.concatenated(out)[0], b"a1\na2\na10\nx2147483648\n")

    def test_worker_killed_while_writing_gives_the_same_bytes(self):
        inputs = self.folder_of("killed-in", {f"{k}.txt": realistic_lines(400 + k, [b"\n"])
                                              for k in range(4)})
        marker = self.output("killed-marker")

        # Defined here, so that it travels by value: the first write ends its
        # worker's process, whose sorted pieces Dask then makes again.
        def write_or_die(path, data):
            if not os.path.exists(marker):
                open(marker, "wb").close()
                os._exit(1)
            sort_folder.write_range(path, data)

        cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        self.addCleanup(cluster.close)
        client = Client(cluster)
        self.addCleanup(client.close)
        out = self.output("killed-out")
        os.mkdir(out)
        chunks = sort_folder.plan_chunks(sort_folder.input_files(inputs), 3000)
        outputs = [os.path.join(out, f"part-{k:05d}.txt") for k in range(3)]
        count = vesmarin.dask.sample_sort(client, sort_folder.read_chunk, chunks, write_or_die,
                                          outputs)
        self.assertTrue(os.path.exists(marker))
        expected = self.tool_output_of(inputs)
        self.assertEqual(self.concatenated(out), (expected, 3))
        self.assertEqual(count, expected.count(b"\n"))

    def test_command_with_a_scheduler_address(self):
        out = self.output("command")
        with redirect_stderr(io.StringIO()) as errors, redirect_stdout(io.StringIO()) as bar:
            status = sort_folder.main([self.inputs, out, "--scheduler", self.address])
        self.assertEqual(status, 0, errors.getvalue())
        self.assertIn("100% Completed", bar.getvalue())
        self.assertEqual(self.concatenated(out)[0], self.tool_output())

    def test_number_too_large_names_its_place_and_writes_nothing(self):
        inputs = self.output("bad-in")
        os.mkdir(inputs)
        with open(os.path.join(inputs, "names.txt"), "wb") as file:
            file.write(b"a1\nb2\nx2147483648\n")
        out = self.output("bad-out")
        with redirect_stderr(io.StringIO()) as errors:
            status = sort_folder.main([inputs, out, "--scheduler", self.address, "--quiet"])
        self.assertEqual(status, 1)
        self.assertIn("names.txt:3: '2147483648' is not a valid integer value", errors.getvalue())
        self.assertFalse(os.path.exists(out))
        self.assertEqual(sorted(os.listdir(self.folder)).count("bad-out"), 0)
        self.assertFalse([n for n in os.listdir(self.folder) if n.startswith(".vesmarin-sort-")])
        # With --any-length the same input sorts.
        status = sort_folder.main([inputs, out, "--scheduler", self.address, "--quiet",
                                   "--any-length"])
        self.assertEqual(status, 0)
        self.assertEqual(self.concatenated(out)[0], b"a1\nb2\nx2147483648\n")

    def test_folder_of_empty_files(self):
        inputs = self.output("empty-in")
        os.mkdir(inputs)
        for name in ("a.txt", "b.txt"):
            open(os.path.join(inputs, name), "wb").close()
        out = self.output("empty-out")
        self.assertEqual(sort_folder.sort_folder(self.client, inputs, out, show_progress=False), 0)
        self.assertEqual(self.concatenated(out)[0], b"")

    def test_sort_names_of_each_collection(self):
        names = [line for name in sorted(FILES, key=os.fsencode)
                 for line in vesmarin.split_lines(FILES[name])]
        expected = tool_sorted(names, "--stable")
        strings = [name.decode("utf-8", "surrogateescape") for name in names]
        frame = pandas.DataFrame({"file": "f", "name": strings})
        table = {
            "bag": vesmarin.dask.sort_names(dask.bag.from_sequence(names, npartitions=4)),
            "series": vesmarin.dask.sort_names(
                dask.dataframe.from_pandas(pandas.Series(names, dtype=object), npartitions=3)),
            "frame of str": vesmarin.dask.sort_names(
                dask.dataframe.from_pandas(frame, npartitions=5), column="name", npartitions=2),
        }
        for case, ordered in table.items():
            with self.subTest(case=case):
                result = self.client.compute(ordered).result()
                # Indexed by key, then position: no two values equal.
                self.assertTrue(result.index.is_monotonic_increasing and result.index.is_unique)
                self.assertEqual(result.index.name, vesmarin.dask.KEY_COLUMN)
                got = result["name"].tolist()
                if case == "frame of str":
                    got = [name.encode("utf-8", "surrogateescape") for name in got]
                self.assertEqual(got, expected)

    def test_sort_names_errors(self):
        bag = dask.bag.from_sequence([b"a", b"x2147483648"], npartitions=2)
        with self.assertRaisesRegex(vesmarin.ConvertError, "partition 1, row 0: '2147483648'"):
            self.client.compute(vesmarin.dask.sort_names(bag)).result()
        frame = dask.dataframe.from_pandas(pandas.DataFrame({"a": [1], "b": [2]}), npartitions=1)
        table = [
            (lambda: vesmarin.dask.sort_names(frame), ValueError, "column must name"),
            (lambda: vesmarin.dask.sort_names(frame, column="c"), ValueError, "no column 'c'"),
            (lambda: vesmarin.dask.sort_names([b"a"]), TypeError, "not list"),
            (lambda: vesmarin.dask.sort_names(bag, order="up"), ValueError, "order must be"),
        ]
        for call, error, message in table:
            with self.subTest(message=message):
                with self.assertRaisesRegex(error, message):
                    call()


if __name__ == "__main__":
    unittest.main()
