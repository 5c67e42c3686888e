"""kelvane.distributed on a local cluster of three worker processes: the
program's files and output from the command line, the library's grid in many
blocks both ways, a worker killed during the latitude pass, the failures of
the one-machine run, and the module without Dask."""
import logging
import os
import shutil
import signal
import subprocess
import sys

import pytest

import kelvane
from conftest import ACCEPTANCE, EXAMPLE, SOURCE

distributed = pytest.importorskip("distributed",
                                  reason="Dask's distributed scheduler (python3-distributed)")
import dask  # noqa: E402
from test_readme import readme_example  # noqa: E402

import kelvane.distributed as kd  # noqa: E402

# Dask's own use of tornado.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

PROMPT = "\n                   >>> HIT ANY KEY TO CONTINUE <<<"
CLOSING = "have been created.\n"
OUTPUTS = ["out.d32", "out.lbs", "out.vrt", "temp.dat", "temp.lbl"]
# north, west, dlat, dlon, rows, cols over the example data set.
EXAMPLE_GRID = (49.0, -120.3, 0.005, 0.006, 300, 340)


@pytest.fixture(scope="module")
def cluster():
    # A worker that dies refuses connections at once; the peers that were
    # fetching data from it give up after 2 s instead of 30.
    with dask.config.set({"distributed.comm.timeouts.connect": "2s"}):
        c = distributed.LocalCluster(n_workers=3, threads_per_worker=2, processes=True,
                                     host="127.0.0.1", dashboard_address=":0",
                                     silence_logs=logging.CRITICAL)
        yield c
        c.close()


@pytest.fixture
def client(cluster):
    with distributed.Client(cluster) as c:
        c.wait_for_workers(3, timeout=60)
        yield c


def in_directory(directory, base, name):
    directory.mkdir()
    for ext in ("bin", "hdr", "atr"):
        if os.path.exists(f"{base}.{ext}"):
            shutil.copy(f"{base}.{ext}", directory / f"{name}.{ext}")
    return directory


def run(cmd, directory):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["HOME"] = str(directory)
    return subprocess.run(cmd, cwd=directory, input=b"\n\nn", env=env, capture_output=True)


def acceptance(case):
    folder = ACCEPTANCE / case
    if not folder.is_dir():
        pytest.skip(f"no acceptance cases beside the source ({ACCEPTANCE})")
    args = (folder / "args").read_text().split()
    return folder / "data" / args[0], args


@pytest.mark.parametrize("case, block", [
    ("small_f05", "3"),
    ("rings_f1_border", "4"),
    ("med_f1_isov_off", "7"),
    ("example, border, exact positions", "13"),
    ("missing_bin", "3"),
])
def test_command_line_writes_the_program_files(tmp_path, cluster, case, block):
    if case.startswith("example"):
        base = EXAMPLE
        args = ["hills", "out", "49.0", "-120.3", "0.05", "0.06", "60", "70", "0.5", "/b", "/g"]
    else:
        base, args = acceptance(case)
    program = run([os.environ["KELVANE_BINARY"], *args],
                  in_directory(tmp_path / "program", base, args[0]))
    ours = run([sys.executable, "-m", "kelvane.distributed", "--scheduler",
                cluster.scheduler_address, "--block", block, *args],
               in_directory(tmp_path / "distributed", base, args[0]))
    assert ours.returncode == program.returncode, ours.stderr.decode(errors="replace")
    # The program's output without its key waits and its closing question.
    expected = program.stdout.decode().replace(PROMPT, "")
    if CLOSING in expected:
        expected = expected[:expected.index(CLOSING) + len(CLOSING)]
    assert ours.stdout.decode() == expected
    for name in OUTPUTS:
        written = tmp_path / "program" / name
        assert (tmp_path / "distributed" / name).exists() == written.exists(), name
        if written.exists():
            assert (tmp_path / "distributed" / name).read_bytes() == written.read_bytes(), name
    if program.returncode == 0:
        assert b"100% Completed" in ours.stderr


def same_grid(g, expected):
    assert g.values.tobytes() == expected.values.tobytes()
    assert g.image.tobytes() == expected.image.tobytes()
    for field in ("rows", "cols", "longitude_violations", "latitude_violations",
                  "nodes_without_value", "max_z", "min_z", "data_max_z", "data_min_z",
                  "geotransform", "bounds"):
        assert getattr(g, field) == getattr(expected, field), field


@pytest.mark.parametrize("border", [False, True], ids=["plain", "border"])
def test_grid_in_many_blocks_is_the_library_grid(client, example, border):
    # 19 row blocks and 22 column blocks; the contour set goes from memory.
    lines, values = example
    g = kd.grid(client, (lines, values), *EXAMPLE_GRID, 0.7, border=border, block=16)
    expected = kelvane.grid(lines, values, *EXAMPLE_GRID, 0.7, border=border,
                            exact_positions=False)
    assert (expected.values == expected.nodata).sum() > 0
    assert (expected.latitude_violations > 0) == border
    same_grid(g, expected)


@pytest.mark.parametrize("case", ["missing files", "border edge", "settings"])
def test_failures_are_the_one_machine_runs(client, tmp_path, monkeypatch, example, case):
    lines, values = example
    grid, dataset, options = EXAMPLE_GRID, EXAMPLE, {}
    if case == "missing files":
        # Named as given, relative to the working directory, as the program does.
        monkeypatch.chdir(tmp_path)
        dataset = "nothere"
        with pytest.raises(RuntimeError) as expected:
            kelvane.read_dataset(dataset)
    else:
        if case == "border edge":
            # The upper edge, north of the hills, crosses no contour line.
            grid, options = (49.9,) + grid[1:], {"border": True}
        else:
            grid = grid[:4] + (0, 340)
        with pytest.raises((RuntimeError, ValueError)) as expected:
            kelvane.grid(lines, values, *grid, exact_positions=False, **options)
    with pytest.raises(expected.type) as e:
        kd.grid(client, dataset, *grid, **options)
    assert str(e.value) == str(expected.value)
    assert e.value.text == expected.value.text


def test_readme_example_runs_as_printed(tmp_path, example):
    code = readme_example("kelvane.distributed")
    assert len(code.splitlines()) == 5
    (tmp_path / "examples").symlink_to(SOURCE / "examples")
    r = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                       text=True, env=dict(os.environ))
    assert r.returncode == 0, r.stderr
    g = kelvane.grid(*example, 49.75, -120.75, 0.01, 0.01, 430, 500, exact_positions=False)
    assert r.stdout.startswith(f"{g!r}\nFILE_TYPE          = ELEVATION_ARRAY\n")
    assert (tmp_path / "hills.d32").read_bytes() == g.values.tobytes()


def test_without_dask_the_module_imports_and_says_what_is_missing():
    code = """if True:
        import sys
        class NoDask:
            def find_spec(self, name, path=None, target=None):
                if name.split(".")[0] in ("dask", "distributed"):
                    raise ModuleNotFoundError(f"No module named {name!r}")
        sys.meta_path.insert(0, NoDask())
        import kelvane.distributed as kd
        try:
            kd.grid(None, "hills", 49, -120, 0.5, 0.25, 11, 9)
        except ImportError as e:
            print(e)
    """
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                       env=dict(os.environ))
    assert r.returncode == 0, r.stderr
    assert "python3-dask python3-distributed" in r.stdout


class KillAtFirstLatitudeLines(distributed.diagnostics.plugin.SchedulerPlugin):
    """Kills the worker process that finished the first block of latitude
    lines, and counts the blocks of latitude lines not yet done then."""
    name = "kill-at-first-latitude-lines"

    async def start(self, scheduler):
        self.scheduler = scheduler
        self.killed = None
        self.remaining = None

    def transition(self, key, start, finish, *args, **kwargs):
        if self.killed or finish != "memory" or not key.startswith("kelvane-latitude-lines-"):
            return
        self.remaining = sum(1 for k, ts in self.scheduler.tasks.items()
                             if k.startswith("kelvane-latitude-lines-") and ts.state != "memory")
        self.killed = kwargs["worker"]
        os.kill(self.scheduler.workers[self.killed].pid, signal.SIGKILL)


# The last test of the module: the killed worker may not come back.
def test_worker_killed_during_the_latitude_pass(client, example):
    lines, values = example
    grid = (49.0, -120.3, 0.0025, 0.003, 600, 680)
    client.register_scheduler_plugin(KillAtFirstLatitudeLines())
    try:
        g = kd.grid(client, EXAMPLE, *grid, border=True, block=16)
        killed, remaining = client.run_on_scheduler(lambda dask_scheduler: (
            dask_scheduler.plugins[KillAtFirstLatitudeLines.name].killed,
            dask_scheduler.plugins[KillAtFirstLatitudeLines.name].remaining))
    finally:
        client.run_on_scheduler(lambda dask_scheduler: dask_scheduler.remove_plugin(
            name=KillAtFirstLatitudeLines.name))
    assert killed and remaining > 0, (killed, remaining)
    same_grid(g, kelvane.grid(lines, values, *grid, border=True, exact_positions=False))
