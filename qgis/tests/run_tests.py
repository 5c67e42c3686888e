#!/usr/bin/env python3
"""Runs the QGIS plugin's tests with pytest, under CTest.

  qgis:  the algorithm run headless by QGIS's qgis_process.bin, with the
         plugin in a private QGIS profile and the built kelvane module on
         PYTHONPATH.

The qgis tests exit with status 77, which CTest reports as skipped, with the
reason on standard output, when QGIS is not installed (no qgis_process.bin on
PATH) or when the build has no kelvane Python module that QGIS's Python can
load. A build under the sanitizers makes none (CMake passes no module
directory and --sanitized ON): its code would load only into a process that
starts with the sanitizer's run-time, which qgis_process and QGIS's Python do
not. A module that is there is imported once in QGIS's Python first; when
that fails with the sanitizer's complaint (its run-time not first, or its
__asan/__ubsan symbols undefined) the suite skips too, any other failure
fails it.
"""
import argparse
import os
import shutil
import subprocess
import sys
from pathlib import Path

SKIP = 77
HERE = Path(__file__).resolve().parent


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


def check_module(module_dir):
    env = dict(os.environ, PYTHONPATH=str(module_dir))
    probe = subprocess.run([sys.executable, "-c", "import kelvane"], env=env,
                           capture_output=True, text=True)
    if probe.returncode == 0:
        return
    text = probe.stderr
    if any(s in text for s in ("AddressSanitizer", "ASan runtime", "__asan", "__ubsan")):
        skip("the kelvane module of this build is built with AddressSanitizer and cannot be "
             f"loaded into QGIS's Python ({sys.executable}), which does not start with the "
             f"sanitizer's run-time:\n{text.strip()}")
    sys.exit(f"FAIL: the kelvane module in {module_dir} does not import:\n{text}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("suite", choices=("qgis",))
    p.add_argument("--plugin-dir", type=Path, required=True)
    p.add_argument("--module-dir", default="")
    p.add_argument("--source-dir", type=Path, required=True)
    p.add_argument("--build-dir", type=Path, required=True)
    p.add_argument("--cmake", default="cmake")
    p.add_argument("--sanitized", default="OFF")
    args = p.parse_args()
    sanitized = args.sanitized.upper() in ("ON", "1", "TRUE", "YES")

    import pytest

    sys.path.insert(0, str(args.plugin_dir.parent))
    os.environ["PYTHONDONTWRITEBYTECODE"] = "1"
    pytest_args = ["-q", "-p", "no:cacheprovider", "-rs"]

    qgis_process = shutil.which("qgis_process.bin")
    if qgis_process is None:
        skip("QGIS is not installed: no qgis_process.bin on PATH "
             "(scripts/setup --test installs qgis, python3-qgis and qgis-providers)")
    if not args.module_dir:
        if sanitized:
            skip("this build is under the sanitizers and makes no kelvane Python module: it "
                 "would load only into an interpreter that starts with the sanitizer's run-time, "
                 "which QGIS's Python does not")
        skip(f"the build {args.build_dir} makes no kelvane Python module "
             "(it needs pybind11-dev, python3-dev and python3-numpy)")
    module_dir = Path(args.module_dir)
    if not (module_dir / "kelvane").is_dir():
        sys.exit(f"FAIL: the kelvane Python module is not built in {module_dir}")
    check_module(module_dir)

    os.environ.update({
        "KELVANE_TEST_QGIS_PROCESS": qgis_process,
        "KELVANE_TEST_PLUGIN_DIR": str(args.plugin_dir),
        "KELVANE_TEST_MODULE_DIR": str(module_dir),
        "KELVANE_TEST_SOURCE_DIR": str(args.source_dir),
        "KELVANE_TEST_BUILD_DIR": str(args.build_dir),
        "KELVANE_TEST_CMAKE": args.cmake,
    })
    sys.path.insert(0, str(module_dir))
    sys.exit(pytest.main(pytest_args + [str(HERE / "test_qgis_process.py")]))


if __name__ == "__main__":
    main()
