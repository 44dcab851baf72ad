"""Builds the extension module _quorvale with the project's CMake, so that the package
installed by pip runs the same optimised core as quorvale-cli."""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent
# The version is the one CMake's project() gives every program.
VERSION = re.search(r"project\(Quorvale VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.check_call([
            "cmake", "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DQUORVALE_BUILD_TESTS=OFF", "-DQUORVALE_BUILD_BENCH=OFF", "-DQUORVALE_BUILD_CLI=OFF", "-DQUORVALE_BUILD_WINDOW=OFF",
        ])
        subprocess.check_call(["cmake", "--build", str(build), "--target", "_quorvale", "-j", str(os.cpu_count() or 1)])
        built = next((build / "python" / "quorvale").glob("_quorvale*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    version=VERSION,
    ext_modules=[Extension("quorvale._quorvale", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    # Beside, not inside, the CMake build folders of ./run and ./test.
    options={"build": {"build_base": "build-python"}},
)
