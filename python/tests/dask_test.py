"""The Dask sort on a cluster of worker processes that the test starts on
127.0.0.1 and closes, checked byte for byte against vesmarin-sort --stable."""

import io
import os
import shutil
import subprocess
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
                got = self.client.compute(ordered).result()["name"].tolist()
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
