"""The relaxation from Python: a run in parts, each block of rows relaxed in
a window of its halo, puts together the whole run's grid."""
import numpy as np

import kelvane
from conftest import EXAMPLE, run_program
from test_kelvane import EXAMPLE_GRID


def test_relaxed_blocks_with_their_halo_are_the_whole_run(example):
    lines, values = example
    g = kelvane.Gridding(lines, values, *EXAMPLE_GRID, border=True, relax=3)
    whole = g.run()
    rows, cols = EXAMPLE_GRID[4:]
    lon_ends, lat_ends = g.longitude_border(), g.latitude_border()
    lon, _ = g.longitude_lines(0, cols, lon_ends)
    lat, _ = g.latitude_lines(0, rows, lat_ends)
    combined, _, _ = g.combine_rows(0, rows, lon, lat)
    halo = g.relax_halo
    assert halo == 8
    values_out = np.empty((rows, cols), dtype=np.float32)
    for first in range(0, rows, 7):
        end = min(rows, first + 7)
        lo, hi = max(0, first - halo), min(rows, end + halo)
        block, _, _ = g.relax_rows(lo, hi, combined[lo:hi], first, end, lon_ends, lat_ends)
        values_out[first:end] = block
    assert values_out.tobytes() == whole.values.tobytes()
    assert not np.array_equal(combined, whole.values)
    # Without relax the grid is the combination's.
    plain = kelvane.Gridding(lines, values, *EXAMPLE_GRID, border=True).run()
    assert plain.values.tobytes() == combined.tobytes()


def test_program_relaxes_to_the_same_bytes_at_any_thread_count_and_on_both_roads(
        tmp_path, monkeypatch):
    grid = (49.0, -120.3, 0.02, 0.02, 148, 208, 0.5, "/b", "/r", "20")
    outputs = []
    for threads, budget in (("1", None), ("8", None), ("3", "1")):
        monkeypatch.setenv("KELVANE_THREADS", threads)
        if budget:
            monkeypatch.setenv("KELVANE_MEMORY_BUDGET", budget)
        d = tmp_path / f"t{threads}"
        d.mkdir()
        outputs.append(run_program(d, EXAMPLE, list(grid)))
    assert outputs[0] == outputs[1] == outputs[2]
