"""A Dask scheduler and workers as processes of their own, for the tests of
faults and the benchmark: on 127.0.0.1, or each on a host of its own, a
network namespace (ip netns) with its own address on a bridge, so that
what the workers move crosses a network interface.

    with Cluster(work, workers=3, hosts=True) as cluster:
        cluster.command([sys.executable, "-m", "vesmarin.sort_folder", ...,
                         "--scheduler", cluster.address])

Everything it starts, the namespaces and their bridge too, is removed by
close(), which the with block calls also on failure; the names carry a
number of this run, so that runs side by side and leftovers of a killed
run do not meet."""

import ctypes
import json
import os
import secrets
import signal
import subprocess
import time

# The hosts' network: its own, reached only from the namespaces on the
# bridge, which lives in a namespace of its own.
SUBNET = "10.213.0"
START_SECONDS = 60


def _ip(*arguments):
    subprocess.run(["ip", *arguments], check=True, capture_output=True)


def namespaces_refused():
    """Why the hosts' network cannot be made here (not root, no
    CAP_SYS_ADMIN, no ip, no bridges), in one line; None where it can."""
    name = f"vesmarin-probe-{secrets.token_hex(4)}"
    steps = [["netns", "add", name],
             ["-n", name, "link", "add", "bridge0", "type", "bridge"],
             ["-n", name, "link", "add", "port0", "type", "veth", "peer", "name", "eth0"]]
    try:
        for step in steps:
            done = subprocess.run(["ip", *step], capture_output=True, text=True)
            if done.returncode != 0:
                return f"ip {' '.join(step[:4])} is not permitted here: {done.stderr.strip()}"
    except OSError as error:
        return f"no ip command (iproute2): {error}"
    finally:
        subprocess.run(["ip", "netns", "delete", name], capture_output=True)
    return None


class Network:
    """Hosts in namespaces of their own on one bridge: host 0 at .1 (the
    scheduler's), host k at .k+1."""

    def __init__(self, hosts):
        self.run = secrets.token_hex(3)
        self.switch = f"vesmarin-{self.run}-switch"
        self.names = []
        try:
            _ip("netns", "add", self.switch)
            _ip("-n", self.switch, "link", "add", "bridge0", "type", "bridge")
            _ip("-n", self.switch, "link", "set", "bridge0", "up")
            for k in range(hosts):
                self._add_host(k)
        except BaseException:
            self.close()
            raise

    def _add_host(self, k):
        name = f"vesmarin-{self.run}-host{k}"
        _ip("netns", "add", name)
        self.names.append(name)
        _ip("-n", self.switch, "link", "add", f"port{k}", "type", "veth", "peer", "name", "eth0",
            "netns", name)
        _ip("-n", self.switch, "link", "set", f"port{k}", "master", "bridge0", "up")
        _ip("-n", name, "addr", "add", f"{self.address(k)}/24", "dev", "eth0")
        _ip("-n", name, "link", "set", "eth0", "up")
        _ip("-n", name, "link", "set", "lo", "up")

    def address(self, k):
        return f"{SUBNET}.{k + 1}"

    def prefix(self, k):
        """The command prefix that runs a program on host k, with this
        process's PYTHONPATH (the build's module)."""
        return ["ip", "netns", "exec", self.names[k], "env",
                f"PYTHONPATH={os.environ.get('PYTHONPATH', '')}"]

    def sent_bytes(self, k):
        """The bytes host k has sent through its interface."""
        counter = "/sys/class/net/eth0/statistics/tx_bytes"
        return int(subprocess.run([*self.prefix(k), "cat", counter], capture_output=True,
                                  text=True, check=True).stdout)

    def enter(self, k):
        """Moves this process (its calling thread, and the threads it starts
        after) onto host k. Call it before any thread is started."""
        self.left = os.open("/proc/self/ns/net", os.O_RDONLY)
        _set_namespace(f"/run/netns/{self.names[k]}")

    def leave(self):
        """Back to the network this process was on before enter()."""
        _set_namespace(f"/proc/self/fd/{self.left}")
        os.close(self.left)

    def close(self):
        for name in [*self.names, self.switch]:
            subprocess.run(["ip", "netns", "delete", name], capture_output=True)
        self.names = []


def _set_namespace(path):
    libc = ctypes.CDLL(None, use_errno=True)
    fd = os.open(path, os.O_RDONLY)
    try:
        if libc.setns(fd, 0x40000000) != 0:  # CLONE_NEWNET
            raise OSError(ctypes.get_errno(), f"setns {path}")
    finally:
        os.close(fd)


class Cluster:
    """A dask-scheduler and `workers` dask-workers of one thread each, the
    worker k pinned to cores[k] where `cores` is given, started in `work`."""

    def __init__(self, work, workers, *, hosts=False, cores=None, scheduler_core=None,
                 worker_options=(), scheduler_environment=None, worker_environment=None):
        self.work = work
        self.processes = []
        self.logs = []
        self.network = Network(workers + 1) if hosts else None
        try:
            self._start(workers, cores, scheduler_core, list(worker_options),
                        scheduler_environment or {}, worker_environment or {})
        except BaseException:
            self.close()
            raise

    def _start(self, workers, cores, scheduler_core, worker_options, scheduler_environment,
               worker_environment):
        address_file = os.path.join(self.work, "scheduler.json")
        self.scheduler = self._spawn(
            0, scheduler_core, ["dask-scheduler", "--host", self._host(0), "--port", "0",
                                "--no-dashboard", "--scheduler-file", address_file],
            "scheduler", scheduler_environment)
        deadline = time.monotonic() + START_SECONDS
        while not os.path.exists(address_file):
            self._check(deadline)
            time.sleep(0.05)
        time.sleep(0.05)  # the file written whole
        with open(address_file) as file:
            self.address = json.load(file)["address"]
        environment = {"VESMARIN_SCHEDULER_PID": str(self.scheduler.pid), **worker_environment}
        for k in range(workers):
            core = cores[k] if cores else None
            self._spawn(k + 1, core, ["dask-worker", self.address, "--nthreads", "1",
                                      "--nworkers", "1", "--host", self._host(k + 1),
                                      "--no-dashboard", "--memory-limit", "0", *worker_options],
                        f"worker{k}", environment)
        self.wait_for_workers(workers, deadline)

    def _host(self, k):
        return self.network.address(k) if self.network else "127.0.0.1"

    def _spawn(self, k, core, command, name, environment):
        prefix = self.network.prefix(k) if self.network else []
        pinned = ["taskset", "-c", str(core)] if core is not None else []
        log = os.path.join(self.work, f"{name}.log")
        self.logs.append(log)
        with open(log, "wb") as out:
            process = subprocess.Popen([*prefix, *pinned, *command], stdout=out, stderr=out,
                                       env={**os.environ, **environment},
                                       start_new_session=True)
        self.processes.append(process)
        return process

    def _check(self, deadline):
        for process, log in zip(self.processes, self.logs):
            if process.poll() is not None:
                with open(log, errors="replace") as file:
                    raise RuntimeError(f"{log}: exited with {process.returncode}: "
                                       + file.read()[-2000:])
        if time.monotonic() > deadline:
            raise RuntimeError(f"the cluster in {self.work} did not start within "
                               f"{START_SECONDS} s")

    def wait_for_workers(self, count, deadline):
        # Each worker logs its registration with the scheduler.
        while True:
            registered = 0
            for log in self.logs[1:]:
                with open(log, errors="replace") as file:
                    registered += "Registered to:" in file.read()
            if registered >= count:
                return
            self._check(deadline)
            time.sleep(0.1)

    def prefix(self):
        """The command prefix that runs a program beside the scheduler: on its
        host where there are hosts."""
        return self.network.prefix(0) if self.network else []

    def close(self):
        # Each process leads a session of its own: the workers' nannies
        # and the processes they started go with them.
        for process in self.processes:
            if process.poll() is None:
                _signal(process, signal.SIGTERM)
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                _signal(process, signal.SIGKILL)
                process.wait()
            _signal(process, signal.SIGKILL)  # what the session still holds
        self.processes = []
        if self.network:
            self.network.close()

    def __enter__(self):
        return self

    def __exit__(self, *error):
        self.close()


def _signal(process, number):
    try:
        os.killpg(process.pid, number)
    except ProcessLookupError:
        pass
