"""What the Python module's tests share: the program under test, the shipped
example data set, the acceptance cases, and a run of the program."""
import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("KELVANE_SOURCE_DIR", Path(__file__).resolve().parents[2]))
EXAMPLE = SOURCE / "examples" / "synthetic" / "hills"
ACCEPTANCE = SOURCE.parent / "shared" / "acceptance" / "cases"


def run_program(directory, base, args):
    """Runs kelvane on the data set `base` (copied into directory) with
    args after the input and output names; returns the grid and the image."""
    directory = Path(directory)
    for ext in ("bin", "hdr", "atr"):
        shutil.copy(f"{base}.{ext}", directory / f"in.{ext}")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = str(directory)
    r = subprocess.run([os.environ["KELVANE_BINARY"], "in", "out", *map(str, args)],
                       cwd=directory, input=b"\n\nn", env=env, capture_output=True)
    assert r.returncode == 0, r.stdout.decode(errors="replace")
    return (directory / "out.d32").read_bytes(), (directory / "temp.dat").read_bytes()


@pytest.fixture
def example():
    import kelvane
    return kelvane.read_dataset(EXAMPLE)
