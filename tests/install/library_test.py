#!/usr/bin/env python3
"""The installed library, checked from the outside.

`cmake --install` into a scratch prefix; then
  - tests/consumer, a project of its own, builds against the installed CMake
    package (find_package(kelvane), kelvane::kelvane) and runs;
  - the same program builds with `pkg-config --cflags --libs kelvane` alone;
  - the Python package, when the build made it, imports from the prefix's
    site directory and grids.
"""
import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

EXPECTED = ("kelvane {version}: 12 x 11, z 100.0 to 500.0, 33 nodes without value\n"
            "node (3, 4) = 400.0, node (0, 0) = -9999.0\n"
            "refused: The grid needs at least one latitude line and one longitude line "
            "(nlat = 0, nlon = 11).\n")


def fail(message):
    sys.exit(f"FAIL: {message}")


def run(cmd, env=None, cwd=None):
    r = subprocess.run([str(c) for c in cmd], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True)
    if r.returncode != 0:
        fail(f"{' '.join(map(str, cmd))} exited {r.returncode}\n{r.stdout}{r.stderr}")
    return r


def check_output(what, out, version):
    if out != EXPECTED.format(version=version):
        fail(f"{what} printed\n{out}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build-dir", type=Path, required=True)
    p.add_argument("--source-dir", type=Path, required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--cmake", required=True)
    p.add_argument("--cxx", required=True)
    p.add_argument("--python", default="")
    p.add_argument("--sanitize", default="", help="compiler flags of a sanitizer build")
    args = p.parse_args()

    with tempfile.TemporaryDirectory(prefix="kelvane-library-") as d:
        scratch = Path(d)
        prefix = scratch / "prefix"
        run([args.cmake, "--install", args.build_dir, "--prefix", prefix])
        libdirs = [p for p in (prefix / "lib", *prefix.glob("lib/*-linux-gnu*"))
                   if (p / "pkgconfig" / "kelvane.pc").is_file()]
        if not libdirs:
            fail(f"no kelvane.pc under {prefix}/lib")
        libdir = libdirs[0]
        for rel in ("include/kelvane/kelvane.h", "include/kelvane/error.h",
                    "include/kelvane/command_line.h"):
            if not (prefix / rel).is_file():
                fail(f"{rel} is not installed")
        for rel in ("libkelvane.so", "cmake/kelvane/kelvaneConfig.cmake",
                    "cmake/kelvane/kelvaneConfigVersion.cmake"):
            if not (libdir / rel).exists():
                fail(f"{libdir.relative_to(prefix)}/{rel} is not installed")

        # The CMake package.
        consumer = scratch / "consumer"
        flags = [f"-DCMAKE_CXX_FLAGS={args.sanitize}",
                 f"-DCMAKE_EXE_LINKER_FLAGS={args.sanitize}"] if args.sanitize else []
        run([args.cmake, "-S", args.source_dir / "tests/consumer", "-B", consumer,
             f"-DCMAKE_PREFIX_PATH={prefix}", f"-DCMAKE_CXX_COMPILER={args.cxx}", *flags])
        run([args.cmake, "--build", consumer])
        check_output("the consumer built with find_package(kelvane)",
                     run([consumer / "consumer"]).stdout, args.version)

        # pkg-config alone.
        env = dict(os.environ, PKG_CONFIG_PATH=str(libdir / "pkgconfig"))
        pc = run(["pkg-config", "--cflags", "--libs", "kelvane"], env=env).stdout.split()
        program = scratch / "consumer_pc"
        run([args.cxx, "-std=c++20", *args.sanitize.split(),
             args.source_dir / "tests/consumer/consumer.cpp", "-o", program, *pc])
        env = dict(os.environ, LD_LIBRARY_PATH=str(libdir))
        check_output("the consumer built with pkg-config", run([program], env=env).stdout,
                     args.version)

        # The Python package, from the prefix's site directory.
        if args.python:
            site = run([args.python, args.source_dir / "cmake/package/python_site_dir.py",
                        prefix]).stdout.strip()
            if not (Path(site) / "kelvane" / "__init__.py").is_file():
                fail(f"the Python package is not in {site}")
            env = dict(os.environ, PYTHONPATH=site)
            code = ("import kelvane, numpy as np\n"
                    "lines = [np.array([[k, -1], [k, 11]]) for k in range(1, 6)]\n"
                    "g = kelvane.grid(lines, [100 * k for k in range(1, 6)], 5.5, 0, 0.5, 1, 12, 11)\n"
                    "print(kelvane.__file__, kelvane.__version__, g.values[3, 4])\n")
            out = run([args.python, "-c", code], env=env, cwd=scratch).stdout.split()
            if not out[0].startswith(site) or out[1:] != [args.version, "400.0"]:
                fail(f"the installed Python package printed {out}")
    print("library: ok")


if __name__ == "__main__":
    main()
