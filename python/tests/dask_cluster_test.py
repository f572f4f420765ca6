"""The sample sort's command against faults and across hosts, on
dask-scheduler and dask-worker processes that the test starts in a
temporary folder (127.0.0.1, or network namespaces of its own) and
removes, also when it fails: a worker killed in the middle, the scheduler
gone, and workers on hosts of their own. Checked byte for byte against
vesmarin-sort --stable."""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

from dask_hosts import Cluster, namespaces_refused
from dask_test import realistic_lines
from tool import TOOL, environment

HERE = os.path.dirname(os.path.abspath(__file__))
# Long enough for any of these sorts on 2 busy cores; a hung run fails.
COMMAND_SECONDS = 120


class Faults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="vesmarin-dask-cluster-test-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        cls.inputs = os.path.join(cls.folder, "in")
        os.mkdir(cls.inputs)
        for k in range(4):
            with open(os.path.join(cls.inputs, f"{k}.txt"), "wb") as file:
                file.write(realistic_lines(3000 + k, [b"\n", b"\r\n"]))
        paths = [os.path.join(cls.inputs, name) for name in sorted(os.listdir(cls.inputs))]
        cls.expected = subprocess.run([TOOL, "--stable", *paths], capture_output=True,
                                      env=environment(), check=True).stdout

    def cluster(self, name, workers=2, **options):
        work = os.path.join(self.folder, name)
        os.mkdir(work)
        cluster = Cluster(work, workers, **options)
        self.addCleanup(cluster.close)
        return cluster

    def sort(self, cluster, out, *options):
        return subprocess.run([*cluster.prefix(), sys.executable, "-m", "vesmarin.sort_folder",
                               self.inputs, out, "--quiet", *options],
                              capture_output=True, text=True, timeout=COMMAND_SECONDS)

    def concatenated(self, folder):
        data = b""
        for part in sorted(os.listdir(folder)):
            with open(os.path.join(folder, part), "rb") as file:
                data += file.read()
        return data

    def assertNothingWritten(self, out):
        self.assertFalse(os.path.exists(out))
        self.assertFalse([n for n in os.listdir(os.path.dirname(out))
                          if n.startswith(".vesmarin-sort-")])

    def faulty_cluster(self, name, fault, allowed_failures):
        return self.cluster(
            name, worker_options=["--preload", os.path.join(HERE, "fault_preload.py")],
            scheduler_environment={
                "DASK_DISTRIBUTED__SCHEDULER__ALLOWED_FAILURES": str(allowed_failures)},
            worker_environment={"VESMARIN_FAULT": fault,
                                "VESMARIN_FAULT_MARK": os.path.join(self.folder, name, "mark"),
                                "PYTHONPATH": os.environ.get("PYTHONPATH", "") + ":" + HERE})

    def test_worker_killed_in_the_middle(self):
        # The worker dies as its first chunk sort starts; Dask runs that
        # task, and those whose results it held, on the other worker. With no
        # death allowed, the task named is any of those the worker was given
        # (a chunk sort, or a cut of one it held): which, the scheduler says.
        table = [
            ("rerun by Dask", 3, 0, None),
            ("no death allowed", 0, 2, "sort_folder: workers died running the task _"),
        ]
        for case, allowed, status, message in table:
            with self.subTest(case=case):
                cluster = self.faulty_cluster(f"killed-{allowed}", "worker", allowed)
                out = os.path.join(self.folder, f"killed-{allowed}-out")
                done = self.sort(cluster, out, "--scheduler", cluster.address)
                self.assertTrue(os.path.exists(os.path.join(self.folder, f"killed-{allowed}",
                                                            "mark")))
                self.assertEqual(done.returncode, status, done.stderr)
                if message is None:
                    self.assertEqual(self.concatenated(out), self.expected)
                    self.assertEqual(done.stderr, "")
                else:
                    self.assertTrue(done.stderr.startswith(message), done.stderr)
                    self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                    self.assertTrue(done.stderr.endswith("1 times; nothing written\n"))
                    self.assertNothingWritten(out)

    def test_scheduler_gone(self):
        # A port bound and never listened on refuses connections; held for
        # the whole test, so that the cluster's scheduler cannot be given it.
        unused = socket.socket()
        self.addCleanup(unused.close)
        unused.bind(("127.0.0.1", 0))
        nobody = f"tcp://127.0.0.1:{unused.getsockname()[1]}"
        cluster = self.faulty_cluster("gone", "scheduler", 3)
        table = [
            ("never there", nobody, f"sort_folder: Timed out trying to connect to {nobody} "
                                    "after 2 s\n"),
            ("killed in the middle", cluster.address,
             f"sort_folder: the scheduler {cluster.address} is gone; nothing written\n"),
        ]
        for case, address, message in table:
            with self.subTest(case=case):
                out = os.path.join(self.folder, "gone-out")
                done = self.sort(cluster, out, "--scheduler", address, "--timeout", "2")
                self.assertEqual((done.returncode, done.stderr), (2, message))
                self.assertNothingWritten(out)
        self.assertTrue(os.path.exists(os.path.join(self.folder, "gone", "mark")))

    def test_error_on_a_worker_gives_one_line(self):
        # Raised on a worker, it would also be in the worker's log, which a
        # local cluster's workers write to the command's standard error.
        inputs = os.path.join(self.folder, "nul-in")
        os.mkdir(inputs)
        with open(os.path.join(inputs, "names.txt"), "wb") as file:
            file.write(b"a1\nb\0c\n")
        out = os.path.join(self.folder, "nul-out")
        done = subprocess.run([sys.executable, "-m", "vesmarin.sort_folder", inputs, out,
                               "--quiet", "--workers", "1"],
                              capture_output=True, text=True, timeout=COMMAND_SECONDS)
        self.assertEqual((done.returncode, done.stderr),
                         (2, f"sort_folder: {inputs}/names.txt:2: a NUL byte in a name\n"))
        self.assertNothingWritten(out)


class Hosts(unittest.TestCase):
    def test_workers_on_hosts_of_their_own(self):
        refused = namespaces_refused()
        if refused:
            self.skipTest(f"workers on hosts of their own left out: {refused}")
        folder = tempfile.mkdtemp(prefix="vesmarin-dask-hosts-test-")
        self.addCleanup(shutil.rmtree, folder, True)
        inputs = os.path.join(folder, "in")
        os.mkdir(inputs)
        for k in range(6):
            with open(os.path.join(inputs, f"{k}.txt"), "wb") as file:
                file.write(realistic_lines(20000 + k, [b"\n", b"\r\n", b"\r"]))
        paths = [os.path.join(inputs, name) for name in sorted(os.listdir(inputs))]
        table = [
            ("natural", (), ()),
            ("collation reversed", ("--order", "collation", "--locale", "sv_SE", "--reverse"),
             ("--order=collation", "--locale=sv_SE", "--reverse")),
        ]
        with Cluster(folder, 3, hosts=True) as cluster:
            for k, (case, options, tool_options) in enumerate(table):
                with self.subTest(case=case):
                    sent = [cluster.network.sent_bytes(h) for h in range(1, 4)]
                    out = os.path.join(folder, f"out{k}")
                    done = subprocess.run(
                        [*cluster.prefix(), sys.executable, "-m", "vesmarin.sort_folder",
                         inputs, out, "--quiet", "--scheduler", cluster.address,
                         "--partitions", "6", *options],
                        capture_output=True, text=True, timeout=COMMAND_SECONDS)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    expected = subprocess.run([TOOL, "--stable", *tool_options, *paths],
                                              capture_output=True, env=environment(),
                                              check=True).stdout
                    data = b""
                    for part in sorted(os.listdir(out)):
                        with open(os.path.join(out, part), "rb") as file:
                            data += file.read()
                    self.assertEqual(data, expected)
                    # About two thirds of each worker's pieces go to the
                    # others' ranges, through the workers' interfaces.
                    moved = sum(cluster.network.sent_bytes(h) for h in range(1, 4)) - sum(sent)
                    self.assertGreater(moved, len(expected) // 2)


if __name__ == "__main__":
    unittest.main()
