"""The module's failures as typed exceptions, its warnings where the program
warns, and the file names it takes."""
import os
import shutil
import subprocess
import warnings

import numpy as np
import pytest

import kelvane
from conftest import EXAMPLE

# Over the example data set (lat 45.6 to 49.7, lon -120.6 to -115.8).
EXAMPLE_GRID = (49.0, -120.3, 0.05, 0.06, 60, 70)
LINES = [np.array([[1.0, -1.0], [1.0, 11.0]]), np.array([[2.0, -1.0], [2.0, 11.0]])]


def zigzag(crossings):
    """A line that crosses latitude 1 `crossings` times."""
    return np.array([[2.0 * (k % 2), 0.001 * k] for k in range(crossings + 1)])


@pytest.mark.parametrize("call, kind, builtin, message", [
    (lambda d, ex: kelvane.grid(LINES, [1, 2], 2.5, 0, 0.5, 1, 0, 4), kelvane.SettingsError,
     ValueError, "The grid needs at least one latitude line"),
    (lambda d, ex: kelvane.read_dataset(d / "missing"), kelvane.InputOpenError, OSError,
     "could not open '"),
    (lambda d, ex: kelvane.grid([], [], 1, 0, 0.5, 0.5, 3, 5), kelvane.DataSetError,
     RuntimeError, "No contour value"),
    (lambda d, ex: kelvane.grid([zigzag(5000)], [100], 1, 0, 0.5, 0.5, 3, 5, max_crossings=5000),
     kelvane.TooManyCrossingsError, RuntimeError, "Too many hits"),
    (lambda d, ex: kelvane.grid(*ex, 49.9, *EXAMPLE_GRID[1:], border=True), kelvane.BorderError,
     RuntimeError, "Not enough points at lat0"),
    (lambda d, ex: kelvane.write_dataset(d / "no" / "such", LINES, [1, 2]), kelvane.OutputError,
     OSError, "could not create"),
    (lambda d, ex: kelvane.grid(*ex, *EXAMPLE_GRID, progress=lambda f, s: False),
     kelvane.Cancelled, RuntimeError, ""),
], ids=["settings", "input open", "data set", "too many crossings", "border", "output",
        "cancelled"])
def test_failures_are_typed_by_kind(tmp_path, example, call, kind, builtin, message):
    with pytest.raises(kind) as e:
        call(tmp_path, example)
    assert isinstance(e.value, kelvane.Error) and isinstance(e.value, builtin)
    # What callers caught before still catches it.
    assert isinstance(e.value, ValueError if kind is kelvane.SettingsError else RuntimeError)
    assert str(e.value).startswith(message)
    assert e.value.text.strip("\n") == str(e.value)
    assert e.value.kind == kind.kind


def test_every_kind_has_its_type():
    bases = {"settings": ValueError, "input_open": OSError, "output": OSError,
             "resources": MemoryError}
    kinds = {t.kind: t for t in vars(kelvane).values()
             if isinstance(t, type) and issubclass(t, kelvane.Error) and t is not kelvane.Error}
    assert sorted(kinds) == ["border", "busy", "cancelled", "data_set", "display", "input_open",
                             "output", "resources", "settings", "spline", "too_many_crossings"]
    for kind, t in kinds.items():
        assert issubclass(t, bases.get(kind, RuntimeError)), kind
        assert issubclass(t, ValueError if kind == "settings" else RuntimeError), kind


def program_stderr(directory, args):
    for ext in ("bin", "hdr", "atr"):
        shutil.copy(f"{EXAMPLE}.{ext}", directory / f"in.{ext}")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = str(directory)
    r = subprocess.run([os.environ["KELVANE_BINARY"], "in", "out", *map(str, args)],
                       cwd=directory, input=b"\n\nn", env=env, capture_output=True)
    assert r.returncode == 0, r.stdout.decode()
    return [line[len("kelvane: "):] for line in r.stderr.decode().splitlines()
            if line.startswith("kelvane: ") and "KELVANE_THREADS" not in line]


def kelvane_warnings(call):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call()
    assert all(w.category is kelvane.KelvaneWarning for w in caught)
    assert all(w.filename == __file__ for w in caught), "the warning names the caller's line"
    return result, [str(w.message) for w in caught]


def test_positions_are_exact_by_default_and_stepped_ones_warn_of_drift(tmp_path, example):
    drifting = (49.0, -120.3, 0.0003, 0.4, 13001, 11)
    expected = program_stderr(tmp_path, [*drifting, 0.5])
    assert expected[0].startswith("warning: the last latitude line is computed at")
    g, said = kelvane_warnings(lambda: kelvane.grid(*example, *drifting, exact_positions=False))
    assert said == ["\n".join(expected)]
    assert g.values.tobytes() == (tmp_path / "out.d32").read_bytes()

    g, said = kelvane_warnings(lambda: kelvane.grid(*example, *drifting))
    assert said == []
    program_stderr(tmp_path, [*drifting, 0.5, "/g"])
    assert g.values.tobytes() == (tmp_path / "out.d32").read_bytes()
    _, said = kelvane_warnings(lambda: kelvane.Gridding(*example, *drifting,
                                                        exact_positions=False))
    assert said == ["\n".join(expected)]


def test_a_grid_without_any_value_warns_and_names_swapped_axes(tmp_path, example):
    lines, values = example
    off = (10.0, 10.0, 0.05, 0.06, 6, 7)
    expected = program_stderr(tmp_path, [*off, 0.5])
    assert expected[-1].startswith("no node of the grid got a value")
    g, said = kelvane_warnings(lambda: kelvane.grid(lines, values, *off))
    assert g.max_z == g.nodata and said == [expected[-1]]
    _, said = kelvane_warnings(lambda: kelvane.Gridding(lines, values, *off).run())
    assert said == [expected[-1]]

    # The lines as shapely gives them, (x, y) = (lon, lat).
    _, said = kelvane_warnings(lambda: kelvane.grid([a[:, ::-1] for a in lines], values,
                                                    *EXAMPLE_GRID))
    assert len(said) == 1 and said[0].startswith(expected[-1])
    assert "(longitude, latitude)" in said[0] and "line[:, ::-1]" in said[0]
    # A planar grid takes (y, x) offsets: the warning names those axes.
    _, said = kelvane_warnings(lambda: kelvane.grid([a[:, ::-1] for a in lines], values,
                                                    *EXAMPLE_GRID, planar=True))
    assert len(said) == 1 and "look like (x, y)" in said[0] and "latitude" not in said[0]
    _, said = kelvane_warnings(lambda: kelvane.grid(lines, values, *EXAMPLE_GRID))
    assert said == []


def test_command_line_words_passed_over_warn_on_request():
    args = ["in", "out", "49", "-120.3", "0.05", "0.06", "60", "70", "1.5", "extra"]
    c, said = kelvane_warnings(lambda: kelvane.parse_command_line(args, warn=True))
    assert said == c.warnings and len(said) == 2
    _, said = kelvane_warnings(lambda: kelvane.parse_command_line(args))
    assert said == []


@pytest.mark.parametrize("name", ["", "d/", "d", "d/.."], ids=["empty", "slash", "dir", "dotdot"])
def test_data_set_names_that_name_a_directory_are_refused(tmp_path, monkeypatch, name):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "d").mkdir()
    with pytest.raises(kelvane.SettingsError, match="empty|names a directory, not files"):
        kelvane.write_dataset(name, LINES, [1, 2])
    assert sorted(p.name for p in tmp_path.rglob("*")) == ["d"]


def test_names_are_str_bytes_or_paths(tmp_path):
    raw = os.fsencode(tmp_path) + b"/h\xffills"  # not UTF-8: os.listdir gives surrogates
    for name in (raw, os.fsdecode(raw), tmp_path / os.fsdecode(b"h\xffills")):
        kelvane.write_dataset(name, LINES, [1, 2])
        written = sorted(os.listdir(os.fsencode(tmp_path)))
        assert written == [b"h\xffills.atr", b"h\xffills.bin", b"h\xffills.hdr"]
        lines, values = kelvane.read_dataset(name)
        assert list(values) == [1, 2]
        for ext in (b".bin", b".hdr", b".atr"):
            os.remove(raw + ext)
    for call in (lambda: kelvane.write_dataset(tmp_path / "a\0b", LINES, [1, 2]),
                 lambda: kelvane.read_dataset("a\0b"),
                 lambda: kelvane.parse_command_line(["in", b"o\0ut", *EXAMPLE_GRID, 0.5])):
        with pytest.raises(ValueError, match="NUL"):
            call()
    assert os.listdir(tmp_path) == []
    with pytest.raises(TypeError):
        kelvane.read_dataset(5)
