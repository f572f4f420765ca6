"""The optional modules the Dask sort needs, and the Debian package of each:
a missing one is named in one line, with the package to install, in place of
a traceback."""

import importlib

__all__ = ["MissingDependency", "require"]

# The top-level module, and the Debian package that brings it.
PACKAGES = {
    "dask": "python3-dask",
    "distributed": "python3-distributed",
    "pandas": "python3-pandas",
}


class MissingDependency(ImportError):
    """A module the Dask sort needs is not installed."""


def require(*modules):
    """Imports each of `modules`; raises MissingDependency naming the first
    missing one and its Debian package. An ImportError from within a module
    that is there (a broken install) goes on as it is."""
    for module in modules:
        try:
            importlib.import_module(module)
        except ModuleNotFoundError as error:
            if error.name is None or error.name.partition(".")[0] not in PACKAGES:
                raise
            missing = error.name.partition(".")[0]
            raise MissingDependency(
                f"the Python module {missing} is not installed: apt-get install "
                f"{PACKAGES[missing]}", name=missing) from None
