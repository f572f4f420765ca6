"""A dask-worker preload (--preload) for the tests of faults: when the
first chunk sort of the sample sort starts on any worker, it kills that
worker's process or the scheduler's (SIGKILL), once in all.

VESMARIN_FAULT: "worker" or "scheduler"; VESMARIN_FAULT_MARK: a file made
by the one that kills, so that no other worker (nor the worker started in
place of a killed one) kills again; VESMARIN_SCHEDULER_PID: the
scheduler's process."""

import os
import signal

from distributed import WorkerPlugin


class KillAtFirstSort(WorkerPlugin):
    def transition(self, key, start, finish, **kwargs):
        if finish != "executing" or not str(key).startswith("_sort_and_cut"):
            return
        try:
            os.close(os.open(os.environ["VESMARIN_FAULT_MARK"],
                             os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        except FileExistsError:
            return
        if os.environ["VESMARIN_FAULT"] == "scheduler":
            os.kill(int(os.environ["VESMARIN_SCHEDULER_PID"]), signal.SIGKILL)
        else:
            os.kill(os.getpid(), signal.SIGKILL)


async def dask_setup(worker):
    await worker.plugin_add(KillAtFirstSort(), name="vesmarin-fault")
