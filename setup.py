"""pip install . : the Python package hylra, built with CMake (the extension
module _hylra and the layers under it), no network needed:

    python3 -m pip install --no-build-isolation --no-index .

(setuptools, CMake, pybind11 and the C++ build dependencies come from
Debian: see scripts/setup.sh.)"""
import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
# The layers the module is built on; the programs and the other tests' folders are left out.
LAYERS = "support;numbers;sat;syntax;linear;simplex;compiler;theory;engine;smt2reader;smt2;api"


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        build.mkdir(parents=True, exist_ok=True)
        subprocess.check_call(["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                               f"-DHYLRA_PYTHON={sys.executable}", f"-DHYLRA_ONLY={LAYERS}"])
        jobs = os.environ.get("HYLRA_BUILD_JOBS", "2")
        subprocess.check_call(["cmake", "--build", str(build), "--target", "_hylra", "-j", jobs])
        built = next((build / "python" / "hylra").glob("_hylra*.so"))
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    name="hylra",
    version="0.1.0",
    description="Decision procedure for quantifier-free linear real arithmetic (QF_LRA)",
    packages=["hylra"],
    package_dir={"": "python"},
    package_data={"hylra": ["_hylra.pyi", "py.typed"]},
    ext_modules=[Extension("hylra._hylra", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.8",
    zip_safe=False,
)
