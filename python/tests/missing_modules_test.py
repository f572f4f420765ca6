"""python3 -m vesmarin.sort_folder and import vesmarin.dask where Dask,
distributed or pandas is not installed: one line naming the Debian package
to install (exit status 2 for the command), no traceback. The module is
hidden from a child Python by a finder that refuses it, as an uninstalled
module is refused."""

import os
import subprocess
import sys
import tempfile
import unittest

# Run in the child before the code under test: the named top-level module
# (and its submodules) cannot be found.
HIDE = """
import importlib.abc, sys
class Hidden(importlib.abc.MetaPathFinder):
    def find_spec(self, name, path, target=None):
        if name.partition(".")[0] == {hidden!r}:
            raise ModuleNotFoundError(f"No module named {{name!r}}", name=name)
        return None
sys.meta_path.insert(0, Hidden())
"""

# The module hidden, and the package the message names.
CASES = [
    ("distributed", "python3-distributed"),
    ("dask", "python3-dask"),
    ("pandas", "python3-pandas"),
]


def run_python(hidden, code, cwd):
    return subprocess.run([sys.executable, "-c", HIDE.format(hidden=hidden) + code],
                          capture_output=True, text=True, cwd=cwd, check=False)


class MissingModulesTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)
        os.mkdir(os.path.join(self.work.name, "names"))
        with open(os.path.join(self.work.name, "names", "1.txt"), "w") as file:
            file.write("A10.gif\na2.gif\n")

    def test_sort_folder_names_the_package(self):
        for hidden, package in CASES:
            with self.subTest(hidden=hidden):
                done = run_python(hidden, "import runpy, sys\n"
                                  "sys.argv = ['sort_folder', 'names', 'sorted']\n"
                                  "runpy.run_module('vesmarin.sort_folder', run_name='__main__')\n",
                                  self.work.name)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr, f"sort_folder: the Python module {hidden} is not "
                                 f"installed: apt-get install {package}\n")
                self.assertFalse(os.path.exists(os.path.join(self.work.name, "sorted")))

    def test_dask_module_names_the_package(self):
        for hidden, package in CASES[1:]:
            with self.subTest(hidden=hidden):
                done = run_python(hidden, "import vesmarin.dask\n", self.work.name)
                self.assertNotEqual(done.returncode, 0)
                last = done.stderr.strip().splitlines()[-1]
                self.assertEqual(last, "vesmarin._dependencies.MissingDependency: the Python "
                                 f"module {hidden} is not installed: apt-get install {package}")

    def test_vesmarin_itself_needs_none_of_them(self):
        for hidden, _ in CASES:
            with self.subTest(hidden=hidden):
                done = run_python(hidden, "import vesmarin\n"
                                  "print(' '.join(vesmarin.sorted(['A10', 'a2'])))\n",
                                  self.work.name)
                self.assertEqual((done.returncode, done.stdout), (0, "a2 A10\n"), done.stderr)


if __name__ == "__main__":
    unittest.main()
