#!/usr/bin/env python3
"""The program's outputs on fixed cases against their kept checksums.

    check.py KELVANE            run every case, compare
    check.py KELVANE --write    (re)write the checksum files from this binary

Each case is a file NAME.sha256 in this directory: its first line holds the
command line after the program's name, the second the exit status, then the
SHA-256 of standard output and of every file the run leaves beside its input,
in the format of sha256sum. NAME is the command line itself (the output name
left out, the switches' slashes dropped, words joined by "_"), so a case's
file says what it runs.

A case runs in a fresh directory holding its data set, with standard input
"\\n\\nn" (one byte per key wait: continue, exit, no), an empty HOME and no
display. The data sets are the shipped example examples/synthetic/hills and
"diamonds", nested diamonds written here, whose corners are binary fractions.
The last line printed is "N passed, M failed".
"""

import hashlib
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLES = HERE.parent.parent / "examples" / "synthetic"

# The command lines of the cases; a new case is a line here and its file
# written with --write from a binary whose outputs are known to be right.
CASES = [
    "hills out 49.75 -120.75 0.01 0.01 430 500 0.5",
    "hills out 49 -119.75 0.01 0.01 101 201 0.5 /b",
    "hills out 49.75 -120.75 0.01 0.01 430 500 1.0 /v OFF",
    "hills out 49.75 -120.75 0.01 0.01 430 500 0.5 /g",
    "hills out 49.75 -120.75 0.01 0.01 430 500 0.5 /p",
    "diamonds out 47.25 8.75 0.125 0.125 21 21 0.0",
    "diamonds out 46.8125 9.1875 0.125 0.125 14 14 1.0 /b",
    # Failures: a data set that is not there, and settings refused after the
    # summary (a zero spacing with more than one line).
    "absent out 47.25 8.75 0.125 0.125 21 21 0.5",
    "diamonds out 47.25 8.75 0 0.125 21 21 0.5",
]


def case_name(args):
    words = args.split()
    del words[1]
    return "_".join(w.lstrip("/") for w in words)


def write_diamonds(base):
    """Five nested diamonds round 46, 10, of 100 to 500 from the outside
    in, each with a point midway along every side."""
    lines = []
    for k in range(5):
        r = 1.25 - 0.25 * k
        corners = [(46 + r, 10), (46, 10 + r), (46 - r, 10), (46, 10 - r)]
        points = []
        for i, (lat, lon) in enumerate(corners):
            nlat, nlon = corners[(i + 1) % 4]
            points += [(lat, lon), ((lat + nlat) / 2, (lon + nlon) / 2)]
        points.append(points[0])
        lines.append((100 * (k + 1), points))
    bin_, hdr, atr = [struct.pack("<h", len(lines))], [struct.pack("<h", len(lines))], []
    offset = 2
    for value, points in lines:
        lats, lons = [p[0] for p in points], [p[1] for p in points]
        hdr.append(struct.pack("<i4f", offset, min(lons), max(lons), min(lats), max(lats)))
        atr.append(struct.pack("<i", value))
        record = struct.pack("<h4f", len(points), min(lats), max(lats), min(lons), max(lons))
        record += b"".join(struct.pack("<2f", lat, lon) for lat, lon in points)
        bin_.append(record)
        offset += len(record)
    for ext, parts in ((".bin", bin_), (".hdr", hdr), (".atr", atr)):
        pathlib.Path(str(base) + ext).write_bytes(b"".join(parts))


def run_case(kelvane, args, work):
    """Runs one case in work; returns (status, {name: sha256})."""
    data = args.split()[0]
    if data == "hills":
        for ext in (".bin", ".hdr", ".atr"):
            shutil.copy(EXAMPLES / ("hills" + ext), work / ("hills" + ext))
    elif data == "diamonds":
        write_diamonds(work / "diamonds")
    inputs = set(os.listdir(work))
    home = work / "home"
    home.mkdir()
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME")
           and not k.startswith("KELVANE_")}
    env["HOME"] = str(home)
    r = subprocess.run([kelvane] + args.split(), cwd=work, input=b"\n\nn",
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, timeout=300)
    sums = {"stdout": hashlib.sha256(r.stdout).hexdigest()}
    for name in sorted(set(os.listdir(work)) - inputs - {"home"}):
        sums[name] = hashlib.sha256((work / name).read_bytes()).hexdigest()
    return r.returncode, sums, r.stdout


def format_case(args, status, sums):
    return "".join([f"{args}\n", f"{status}\n"] + [f"{h}  {n}\n" for n, h in sums.items()])


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and sys.argv[2] != "--write"):
        sys.exit(__doc__)
    kelvane, write = os.path.abspath(sys.argv[1]), len(sys.argv) == 3
    passed = failed = 0
    for args in CASES:
        path = HERE / (case_name(args) + ".sha256")
        with tempfile.TemporaryDirectory() as tmp:
            status, sums, stdout = run_case(kelvane, args, pathlib.Path(tmp))
        got = format_case(args, status, sums)
        if write:
            path.write_text(got)
            print(f"wrote {path.name}")
            continue
        expected = path.read_text() if path.exists() else f"(no file {path.name})\n"
        if got == expected:
            passed += 1
            print(f"ok {path.name}")
            continue
        failed += 1
        print(f"FAIL {path.name}: kelvane {args}")
        want = expected.splitlines()
        for line in got.splitlines():
            if line not in want:
                print(f"  got      {line}")
        for line in want:
            if line not in got.splitlines():
                print(f"  expected {line}")
        print("  standard output:")
        sys.stdout.write("".join("  | " + s + "\n"
                                 for s in stdout.decode("latin-1").split("\n")))
    if not write:
        print(f"{passed} passed, {failed} failed")
        sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
