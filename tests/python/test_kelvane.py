"""The Python module kelvane: its grid against the program's, the run in
parts, argument and data errors, cancellation, Ctrl-C and threads."""
import json
import math
import os
import signal
import subprocess
import sys
import threading

import numpy as np
import pytest

import kelvane
from conftest import ACCEPTANCE, EXAMPLE, run_program

# north, west, dlat, dlon, rows, cols over the example data set (lat 45.6 to
# 49.7, lon -120.6 to -115.8): nodes outside the hills have no value.
EXAMPLE_GRID = (49.0, -120.3, 0.05, 0.06, 60, 70)


@pytest.mark.parametrize("switches, options, budget", [
    ([0.5], {"exact_positions": False}, None),
    ([1, "/b"], {"flex": 1, "border": True, "exact_positions": False}, None),
    ([0.3, "/v", "OFF", "/g"], {"flex": 0.3, "clamp": False, "exact_positions": True}, None),
    # The work files, in chunks of one column: the budget holds one node.
    ([0.5, "/b"], {"border": True, "exact_positions": False}, "1"),
    ([0.5, "/b", "/r", "40"], {"border": True, "exact_positions": False, "relax": 40}, None),
], ids=["plain", "border", "clamp off, exact positions", "work files", "relaxed"])
def test_grid_is_the_program_grid(tmp_path, monkeypatch, example, switches, options, budget):
    if budget:
        monkeypatch.setenv("KELVANE_MEMORY_BUDGET", budget)
        monkeypatch.setenv("TMPDIR", str(tmp_path))
    program_dir = tmp_path / "program"
    program_dir.mkdir()
    grid, image = run_program(program_dir, EXAMPLE, [*EXAMPLE_GRID, *switches])
    lines, values = example
    g = kelvane.grid(lines, values, *EXAMPLE_GRID, **options)
    assert g.used_work_files == bool(budget)
    assert g.values.dtype == np.float32 and g.values.shape == EXAMPLE_GRID[4:]
    assert g.values.tobytes() == grid
    assert g.image.tobytes() == image
    assert (g.values == g.nodata).sum() > 0
    label = (program_dir / "out.lbs").read_text()
    assert f"MAXIMUM_Z          = {g.max_z:0.5f} (optional)" in label
    assert f"MINIMUM_Z          = {g.min_z:0.5f} (optional)" in label
    assert sorted(p.name for p in tmp_path.iterdir()) == ["program"]


ACCEPTANCE_CASES = ["small_f05", "rings_f1_border", "med_f1_isov_off", "chunk_100x400"]


@pytest.mark.parametrize("case", ACCEPTANCE_CASES)
def test_acceptance_case(case):
    folder = ACCEPTANCE / case
    if not folder.is_dir():
        pytest.skip(f"no acceptance cases beside the source ({ACCEPTANCE})")
    args = (folder / "args").read_text().split()
    expected = json.loads((folder / "expected" / "expected.json").read_text())
    switches = [a.lower() for a in args[9:]]
    clamp = not any(a == "/v" and b == "off" for a, b in zip(switches, switches[1:]))
    lines, values = kelvane.read_dataset(folder / "data" / args[0])
    north, west, dlat, dlon, rows, cols, flex = args[2:9]
    g = kelvane.grid(lines, values, float(north), float(west), float(dlat), float(dlon),
                     int(rows), int(cols), float(flex), border="/b" in switches, clamp=clamp,
                     exact_positions="/g" in switches)
    assert g.values.tobytes() == (folder / "expected" / "out.d32").read_bytes()
    assert g.image.tobytes() == (folder / "expected" / "temp.dat").read_bytes()
    assert (g.longitude_violations, g.latitude_violations, g.nodes_without_value) == (
        expected["longitude_violations"], expected["latitude_violations"],
        expected["coincided_extrapolations"])
    assert (g.max_z, g.min_z) == (expected["grid_max_z"], expected["grid_min_z"])


def test_result_describes_the_grid(example):
    lines, values = example
    g = kelvane.grid(lines, values, 49.5, -120.5, 0.25, 0.5, 3, 4)
    assert g.nodata == -9999.0
    assert (g.rows, g.cols) == (3, 4)
    assert g.geotransform == (-120.75, 0.5, 0.0, 49.625, 0.0, -0.25)
    # From the float32 corner and spacings, as the run places the nodes.
    assert kelvane.geotransform(49.5, -120.5, 0.25, 0.5, 3, 4) == g.geotransform
    west, dlon = float(np.float32(-120.3)), float(np.float32(0.1))
    assert kelvane.geotransform(49.1, -120.3, 0.1, 0.1, 3, 4)[:2] == (west - dlon / 2, dlon)
    assert g.bounds == (-120.75, 49.625, -118.75, 48.875)
    assert g.image.dtype == np.uint8 and g.image.shape == (3, 4)
    assert (g.data_min_z, g.data_max_z) == (values.min(), values.max())


def test_parts_put_together_are_the_whole_run(example):
    lines, values = example
    rows, cols = EXAMPLE_GRID[4:]
    g = kelvane.Gridding(lines, values, *EXAMPLE_GRID, flex=1, border=True, threads=3)
    whole = g.run()
    ends = g.longitude_border()
    assert ends.shape == (cols, 2)
    columns = [(0, 7), (7, 8), (8, 50), (50, cols)]
    parts = [g.longitude_lines(i0, i1, ends) for i0, i1 in columns]
    longitude = np.concatenate([p[0] for p in parts], axis=1)
    ends = g.latitude_border()
    row_ranges = [(0, 33), (33, 34), (34, rows)]
    parts2 = [g.latitude_lines(j0, j1, ends) for j0, j1 in row_ranges]
    latitude = np.concatenate([p[0] for p in parts2], axis=0)
    assert sum(p[1] for p in parts) == whole.longitude_violations
    assert sum(p[1] for p in parts2) == whole.latitude_violations

    blocks = [(0, 1), (1, 45), (45, rows)]
    total = (0, kelvane.NODATA, kelvane.NODATA)
    grid, image = [], []
    for r0, r1 in blocks:
        v, b, counts = g.combine_rows(r0, r1, longitude[r0:r1], latitude[r0:r1])
        grid.append(v)
        image.append(b)
        total = kelvane.add_rows(total, counts)
    assert np.concatenate(grid).tobytes() == whole.values.tobytes()
    assert np.concatenate(image).tobytes() == whole.image.tobytes()
    assert total == (whole.nodes_without_value, whole.max_z, whole.min_z)


def test_counts_add_up_beyond_32_bits():
    # The blocks of a distributed grid of 10^11 nodes reach these counts.
    assert kelvane.add_rows((2**31 - 1, 5, 2), (1, 7, 1)) == (2**31, 7.0, 1.0)
    report = kelvane._kelvane.run_report(2**31, 0, 2**40)
    assert "contained 2147483648 isopleth violations" in report
    assert "and 1099511627776 extrapolations coincided" in report


LINES = [np.array([[1.0, -1.0], [1.0, 11.0]]), np.array([[2.0, -1.0], [2.0, 11.0]])]


@pytest.mark.parametrize("change, message", [
    ({"rows": 0}, "The grid needs at least one latitude line and one longitude line "
                  "(nlat = 0, nlon = 4)."),
    ({"dlat": math.nan}, "The dlat argument 'nan' is not a finite number."),
    ({"north": 95.0}, "The grid's latitude lines run from 95.000000 to 93.500000, beyond a pole."),
    ({"dlon": 0.0}, "A longitude spacing of 0 puts all 4 longitude lines in one place."),
    ({"flex": 2.0}, "The flex argument '2' lies outside 0 to 1."),
    ({"flex": -0.25}, "The flex argument '-0.25' lies outside 0 to 1."),
    ({"rows": 2.5}, "rows must be a whole number, not 2.5"),
    ({"threads": 0}, "threads must be at least 1, not 0"),
    ({"values": [100]}, "values holds 1 contour values for 2 lines"),
    ({"values": [100, 150.5]}, "contour values must be whole numbers"),
    ({"lines": [np.zeros((3, 3)), LINES[1]]}, "line 0 has shape (3, 3)"),
    ({"progress": 5}, "progress must be callable"),
    ({"max_crossings": -1}, "max_crossings must be a count of crossings or None, not -1"),
    ({"max_crossings": 2.5}, "max_crossings must be a whole number, not 2.5"),
], ids=lambda v: str(v) if isinstance(v, dict) else "")
def test_bad_arguments_raise_value_error(change, message):
    args = {"lines": LINES, "values": [100, 200], "north": 2.5, "west": 0.0, "dlat": 0.5,
            "dlon": 1.0, "rows": 4, "cols": 4}
    args.update(change)
    with pytest.raises(ValueError) as e:
        kelvane.grid(**args)
    assert str(e.value).startswith(message)


def zigzag(crossings):
    """A line that crosses latitude 1 `crossings` times."""
    return np.array([[2.0 * (k % 2), 0.001 * k] for k in range(crossings + 1)])


@pytest.mark.parametrize("lines, values, options, message", [
    ([], [], {}, "No contour value: the contour set holds no line."),
    (LINES, [100, -9999], {}, "attribute (-9999) = MISSING_DATA_VALUE"),
    ([np.array([[1.0, math.inf]])], [100], {}, "Contour line 0 has a point whose coordinates "
                                               "are not finite numbers."),
    ([zigzag(5000)], [100], {"max_crossings": 5000}, "Too many hits"),
])
def test_data_faults_raise_runtime_error(lines, values, options, message):
    with pytest.raises(RuntimeError) as e:
        kelvane.grid(lines, values, 1.0, 0.0, 0.5, 0.5, 3, 5, **options)
    assert str(e.value) == message


def rings(count=2600, sides=16):
    """Rings scaled about (lat 10, lon 20), ring k of radius k / 2000 and value
    3000 - k: the lines through the centre cross 2 * count of them."""
    t = 2 * np.pi * ((np.arange(sides + 1) % sides) + 0.5) / sides
    lines = [np.stack([10 + k / 2000 * np.sin(t), 20 + k / 2000 * np.cos(t)], axis=1)
             for k in range(1, count + 1)]
    return lines, [3000 - k for k in range(1, count + 1)]


def test_lines_beyond_the_programs_limit(tmp_path, monkeypatch):
    lines, values = rings()
    kelvane.write_dataset(tmp_path / "rings", lines, values)
    monkeypatch.setenv("KELVANE_MAX_CROSSINGS", "0")
    args = (11.0, 19.0, 0.25, 0.25, 9, 9)
    grid, image = run_program(tmp_path, tmp_path / "rings", [*args, 0.5])
    g = kelvane.grid(lines, values, *args)
    assert g.values.tobytes() == grid and g.image.tobytes() == image
    parts = kelvane.Gridding(lines, values, *args)
    assert np.array_equal(parts.latitude_lines(4, 5)[0], kelvane.Gridding(
        lines, values, *args, max_crossings=5201).latitude_lines(4, 5)[0])
    with pytest.raises(RuntimeError, match="^Too many hits$"):
        kelvane.Gridding(lines, values, *args, max_crossings=5200).latitude_lines(4, 5)


def test_data_set_errors(tmp_path):
    with pytest.raises(RuntimeError) as e:
        kelvane.read_dataset(tmp_path / "missing")
    assert str(e.value) == f"could not open '{tmp_path}/missing.bin'"
    (tmp_path / "bad.bin").write_bytes(b"\x05\x00")
    (tmp_path / "bad.hdr").write_bytes(b"\x05\x00")
    (tmp_path / "bad.atr").write_bytes(b"")
    with pytest.raises(RuntimeError, match="the file ends early"):
        kelvane.read_dataset(tmp_path / "bad")
    with pytest.raises(RuntimeError, match="could not create"):
        kelvane.write_dataset(tmp_path / "no" / "such", LINES, [1, 2])


def test_data_set_round_trip(tmp_path, example):
    lines, values = example
    assert values.dtype == np.int32 and all(a.dtype == np.float32 for a in lines)
    kelvane.write_dataset(tmp_path / "copy", lines, values)
    for ext in ("bin", "hdr", "atr"):
        assert (tmp_path / f"copy.{ext}").read_bytes() == EXAMPLE.with_suffix(f".{ext}").read_bytes()
    again, again_values = kelvane.read_dataset(str(tmp_path / "copy"))
    assert np.array_equal(again_values, values)
    assert all(np.array_equal(a, b) for a, b in zip(again, lines))


def test_progress_reports_on_the_callers_thread(example):
    lines, values = example
    calls = []
    g = kelvane.grid(lines, values, *EXAMPLE_GRID, border=True,
                     progress=lambda f, s: calls.append((f, s, threading.get_ident())))
    assert g.rows == EXAMPLE_GRID[4]
    fractions = [c[0] for c in calls]
    assert fractions[0] == 0.0 and fractions[-1] == 1.0
    assert fractions == sorted(fractions)
    stages = [c[1] for i, c in enumerate(calls) if i == 0 or calls[i - 1][1] != c[1]]
    assert stages == ["border", "longitude lines", "border", "latitude lines", "combining"]
    S = kelvane.Stage
    assert stages == [S.BORDER, S.LONGITUDE_LINES, S.BORDER, S.LATITUDE_LINES, S.COMBINING]
    assert all(type(s) is S for s in stages)
    assert {c[2] for c in calls} == {threading.get_ident()}


def work_road(monkeypatch, tmp_path):
    """Sends the passes through work files in a directory of their own."""
    work = tmp_path / "work"
    work.mkdir()
    monkeypatch.setenv("KELVANE_MEMORY_BUDGET", "1")
    monkeypatch.setenv("TMPDIR", str(work))
    return work


def test_a_false_progress_stops_the_run_and_leaves_nothing(tmp_path, monkeypatch, example):
    work = work_road(monkeypatch, tmp_path)
    lines, values = example
    seen = []

    def progress(fraction, stage):
        seen.append(list(work.iterdir()))
        return stage != "latitude lines"

    with pytest.raises(kelvane.Cancelled):
        kelvane.grid(lines, values, *EXAMPLE_GRID, progress=progress)
    # The work files are unlinked as soon as they are open: nothing shows in
    # the directory while the run goes on either.
    assert seen and not any(seen)
    assert list(work.iterdir()) == []


def test_an_exception_of_the_progress_comes_out(tmp_path, monkeypatch, example):
    work = work_road(monkeypatch, tmp_path)
    lines, values = example

    def progress(fraction, stage):
        if fraction > 0.5:
            raise ZeroDivisionError("stop here")

    with pytest.raises(ZeroDivisionError, match="stop here"):
        kelvane.grid(lines, values, *EXAMPLE_GRID, progress=progress)
    assert list(work.iterdir()) == []


def test_ctrl_c_stops_the_run(tmp_path, monkeypatch, example):
    work = work_road(monkeypatch, tmp_path)
    lines, values = example
    # Long enough on one thread that the interrupt comes while it runs.
    started = threading.Event()
    timer = threading.Thread(target=lambda: (started.wait(), os.kill(os.getpid(), signal.SIGINT)))
    timer.start()

    def progress(fraction, stage):
        started.set()

    with pytest.raises(KeyboardInterrupt) as e:
        kelvane.grid(lines, values, 49.9, -121.0, 0.002, 0.002, 2500, 2500, threads=1,
                     progress=progress)
    timer.join()
    assert "grid" in [entry.name for entry in e.traceback], "stopped inside the run"
    assert list(work.iterdir()) == []


def test_threads_are_held_at_the_cores(example):
    lines, values = example
    cores = os.cpu_count()
    # Other tests' libraries (GDAL, numpy) may keep threads of their own.
    before = len(os.listdir("/proc/self/task"))
    assert kelvane.Gridding(lines, values, *EXAMPLE_GRID, threads=1000).threads == cores
    g = kelvane.grid(lines, values, *EXAMPLE_GRID, threads=1000)
    assert g.threads == cores
    assert g.values.tobytes() == kelvane.grid(lines, values, *EXAMPLE_GRID, threads=1).values.tobytes()
    # At most the workers of one run are kept beside the threads there were.
    assert len(os.listdir("/proc/self/task")) <= before + cores


def test_threads_grid_at_the_same_time(example):
    lines, values = example
    settings = [(EXAMPLE_GRID, {}), ((49.0, -120.0, 0.01, 0.01, 300, 400), {"border": True})]
    alone = [kelvane.grid(lines, values, *grid, **options).values for grid, options in settings]
    together = [None, None]
    barrier = threading.Barrier(2)

    def work(k):
        barrier.wait()
        grid, options = settings[k]
        together[k] = kelvane.grid(lines, values, *grid, threads=2, **options).values

    threads = [threading.Thread(target=work, args=(k,)) for k in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for a, b in zip(alone, together):
        assert a.tobytes() == b.tobytes()


def test_memory_the_system_refuses_is_a_memory_error(tmp_path):
    # 10^12 nodes under a limit of 2 GiB of address space, in a child.
    script = """
import resource, sys
import numpy as np
import kelvane
resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
lines = [np.array([[1.0, -1.0], [1.0, 11.0]]), np.array([[2.0, -1.0], [2.0, 11.0]])]
try:
    kelvane.grid(lines, [100, 200], 5.0, 0.0, 1e-5, 1e-5, 1000000, 1000000)
except MemoryError as e:
    print(isinstance(e, kelvane.Error), e, repr(e.text))
"""
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    r = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True,
                       timeout=120)
    assert r.returncode == 0, r.stderr
    assert r.stdout == ("True Not enough memory to make the grid. "
                        "'\\nNot enough memory to make the grid.\\n\\n'\n")


ALL_TYPES = "Byte UInt16 Int16 UInt32 Int32 Float32 Float64"


@pytest.mark.parametrize("driver, metadata, refusal", [
    ("GTiff", {"DCAP_CREATE": "YES", "DCAP_CREATECOPY": "YES", "DMD_CREATIONDATATYPES": ALL_TYPES},
     ""),
    ("PNG", {"DCAP_CREATECOPY": "YES", "DMD_CREATIONDATATYPES": "Byte UInt16"},
     "the format 'PNG' cannot hold the grid's float32 elevations (its bands are Byte, UInt16): "
     "write a format that holds them, such as GTiff (.tif), COG, netCDF (.nc), HFA (.img) or "
     "AAIGrid (.asc)"),
    ("VRT", {"DCAP_CREATE": "YES", "DMD_CREATIONDATATYPES": ALL_TYPES},
     "the format 'VRT' cannot hold the grid's float32 elevations (its file would point at a "
     "raster that is held only in memory): write a format that holds them, such as GTiff (.tif), "
     "COG, netCDF (.nc), HFA (.img) or AAIGrid (.asc)"),
    ("XYZ", {"DCAP_CREATECOPY": "YES"}, ""),
], ids=["float32", "integers only", "vrt", "no types listed"])
def test_raster_format_refusal_reads_gdals_metadata(driver, metadata, refusal):
    assert kelvane.raster_format_refusal(driver, metadata) == refusal
