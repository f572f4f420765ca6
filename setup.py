"""The extension vesmarin._vesmarin, built by the project's CMake build (the
python/ folder's target, the ordering library linked in) for the Python that
runs this, and copied where setuptools puts the wheel's files. The version
is the one project() names in CMakeLists.txt. pyproject.toml holds the rest."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def project_version():
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(Vesmarin\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    """Configures the project with only the Python module on, builds its
    target and copies the module out. CMAKE_BUILD_PARALLEL_LEVEL caps the
    build's jobs."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(SOURCE), "-B", str(build), "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release", f"-DPython_EXECUTABLE={sys.executable}",
            "-DBUILD_TESTING=OFF", "-DVESMARIN_BUILD_APP=OFF", "-DVESMARIN_BUILD_CLI=OFF",
            "-DVESMARIN_BUILD_BENCHMARKS=OFF", "-DVESMARIN_BUILD_SQLITE=OFF",
            "-DVESMARIN_BUILD_POSTGRESQL=OFF", "-DVESMARIN_BUILD_PYTHON=ON",
        ]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "vesmarin_python"],
                       check=True, env=os.environ)
        built = next((build / "python" / "vesmarin").glob("_vesmarin*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(version=project_version(), ext_modules=[CMakeExtension("vesmarin._vesmarin")],
      cmdclass={"build_ext": CMakeBuild})
