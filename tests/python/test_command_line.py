"""kelvane.parse_command_line: the program's command line read by the library
gives the program's own texts, warnings and refusals."""
import os
import shutil
import subprocess

import numpy as np
import pytest

import kelvane
from conftest import EXAMPLE

# Over the example data set (lat 45.6 to 49.7, lon -120.6 to -115.8).
GRID = ["49", "-120.3", "0.05", "0.06", "60", "70", "0.5"]


def program(directory, args):
    for ext in ("bin", "hdr", "atr"):
        shutil.copy(f"{EXAMPLE}.{ext}", directory / f"in.{ext}")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = str(directory)
    return subprocess.run([os.environ["KELVANE_BINARY"], *args], cwd=directory, input=b"\n\nn",
                          env=env, capture_output=True)


@pytest.mark.parametrize("args", [
    ["in", "out", *GRID, "/e", "on", "no_use", "/q", "/Xtra", "/E", "NO_USE", "ON", "/v"],
    ["in", "out", "49", "-120.3xyz", "0.05", "0.06", "60.7", "70", "1.5", "/b", "/v", "off",
     "word"],
    ["in", "out", "49", "-120.3", "0.0003", "0.4", "13001", "11", "0.5"],
    ["in", "o'ut", *GRID, "/g"],
    ["in", "out", "95", *GRID[1:]],
    ["in", "sub/", *GRID],
], ids=["switch words", "odd numbers", "drift", "quote", "pole", "directory"])
def test_the_program_shows_what_the_command_line_holds(tmp_path, args):
    c = kelvane.parse_command_line(args)
    r = program(tmp_path, args)
    out, err = r.stdout.decode(), r.stderr.decode()
    assert out.startswith("\n" * 5 + c.acknowledgements + c.summary)
    warned = [line[len("kelvane: "):] for line in err.splitlines()
              if line.startswith("kelvane: ") and "KELVANE_THREADS" not in line]
    # (A run that goes on may warn of its grid later.)
    assert warned[:len(c.warnings)] == c.warnings
    if c.problems:
        assert r.returncode != 0
        assert out.endswith(f"\n{c.problems[0]}\n\n")
    else:
        assert r.returncode == 0, out


def test_the_grid_of_the_command_line_is_the_programs(tmp_path, example):
    args = ["in", "out", *GRID, "/b", "/v", "OFF", "/g"]
    c = kelvane.parse_command_line(args)
    f32 = np.float32
    assert c.spec == {"north": 49.0, "west": f32(-120.3), "dlat": f32(0.05), "dlon": f32(0.06),
                      "rows": 60, "cols": 70, "flex": 0.5, "border": True, "clamp": False,
                      "exact_positions": True, "relax": 0, "flexibility_warned": False}
    assert kelvane.parse_command_line([*args, "/r", "40"]).spec["relax"] == 40
    assert (c.input_name, c.output_name, c.save_picture, c.problems) == ("in", "out", False, [])
    assert program(tmp_path, args).returncode == 0
    lines, values = example
    g = kelvane.grid(lines, values, **c.spec)
    assert g.values.tobytes() == (tmp_path / "out.d32").read_bytes()


def test_a_flexibility_the_program_warns_of_grids_as_the_program_does(tmp_path, example):
    args = ["in", "out", *GRID[:-1], "2.0", "/g"]
    c = kelvane.parse_command_line(args)
    assert c.warnings == ["the flex argument '2.0' lies outside 0 to 1"]
    assert c.spec["flex"] == 2.0 and c.spec["flexibility_warned"]
    r = program(tmp_path, args)
    assert r.returncode == 0
    assert b"kelvane: the flex argument '2.0' lies outside 0 to 1\n" in r.stderr
    lines, values = example
    assert (kelvane.grid(lines, values, **c.spec).values.tobytes()
            == (tmp_path / "out.d32").read_bytes())
    # Asked for directly, the flexibility is refused.
    plain = dict(c.spec, flexibility_warned=False)
    with pytest.raises(kelvane.SettingsError, match="lies outside 0 to 1"):
        kelvane.grid(lines, values, **plain)


def test_names_and_usage():
    # Names as the program gets them from the system: bytes, surrogate escapes, paths.
    c = kelvane.parse_command_line([b"in\xff", os.fsdecode(b"o\xfe"), *GRID])
    assert os.fsencode(c.input_name) == b"in\xff" and os.fsencode(c.output_name) == b"o\xfe"
    with pytest.raises(ValueError, match="NUL"):
        kelvane.parse_command_line(["in", "o\0ut", *GRID])
    with pytest.raises(kelvane.SettingsError) as e:
        kelvane.parse_command_line(["in", "out", *GRID[:-1]])
    assert e.value.text.startswith("\n" * 5 + "kelvane [in] [out] [lat] [lon]")
    r = subprocess.run([os.environ["KELVANE_BINARY"], "in"], capture_output=True, input=b"")
    assert r.stdout.decode() == e.value.text
