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
import threading
import time

import pytest

import kelvane
import kelvane.rules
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


# Command lines over the example data set, beside the acceptance cases.
EXAMPLE_WORDS = ["49.0", "-120.3", "0.05", "0.06", "60", "70", "0.5"]
EXAMPLE_ARGS = {
    "example, border, exact positions": ["hills", "out", *EXAMPLE_WORDS, "/b", "/g"],
    "example, relaxed": ["hills", "out", *EXAMPLE_WORDS, "/b", "/r", "5"],
    "example, words passed over": ["hills", "out", "49.0x", *EXAMPLE_WORDS[1:], "/q"],
    "example, a quote in the output name": ["hills", "o'ut", *EXAMPLE_WORDS],
    "example, a control character in the input name": ["hi\x01lls", "out", *EXAMPLE_WORDS],
    "example, a flexibility outside 0 to 1": ["hills", "out", *EXAMPLE_WORDS[:-1], "2.0", "/b"],
}


@pytest.mark.parametrize("case, block", [
    ("small_f05", "3"),
    ("rings_f1_border", "4"),
    ("med_f1_isov_off", "7"),
    ("example, border, exact positions", "13"),
    ("example, relaxed", "9"),
    ("example, words passed over", "16"),
    ("example, a quote in the output name", "3"),
    ("example, a control character in the input name", "3"),
    ("example, a flexibility outside 0 to 1", "11"),
    ("missing_bin", "3"),
])
def test_command_line_writes_the_program_files(tmp_path, cluster, case, block):
    if case.startswith("example"):
        base, args = EXAMPLE, EXAMPLE_ARGS[case]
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
    # The program's warnings, under the module's name.
    for w in kelvane.parse_command_line(args).warnings:
        assert f"kelvane: {w}\n".encode() in program.stderr
        assert f"kelvane.distributed: {w}\n".encode() in ours.stderr


def same_grid(g, expected):
    assert g.values.tobytes() == expected.values.tobytes()
    assert g.image.tobytes() == expected.image.tobytes()
    for field in ("rows", "cols", "longitude_violations", "latitude_violations",
                  "nodes_without_value", "max_z", "min_z", "data_max_z", "data_min_z",
                  "geotransform", "bounds"):
        assert getattr(g, field) == getattr(expected, field), field


@pytest.mark.parametrize("border, relax", [(False, False), (True, False), (True, 6)],
                         ids=["plain", "border", "relaxed"])
def test_grid_in_many_blocks_is_the_library_grid(client, example, border, relax):
    # 19 row blocks and 22 column blocks; the contour set goes from memory.
    # Relaxed, each block takes a window of its halo (14 rows) from its
    # neighbours' combined rows.
    lines, values = example
    g = kd.grid(client, (lines, values), *EXAMPLE_GRID, 0.7, border=border, block=16,
                relax=relax)
    expected = kelvane.grid(lines, values, *EXAMPLE_GRID, 0.7, border=border, relax=relax)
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
            kelvane.grid(lines, values, *grid, **options)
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
    g = kelvane.grid(*example, 49.75, -120.75, 0.01, 0.01, 430, 500)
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


SMALL_GRID = (49.0, -120.3, 0.05, 0.06, 60, 70)


def earlier_set(directory):
    """The files of a run in directory, by name."""
    return {p.name: p.read_bytes() for p in directory.iterdir() if p.name.startswith(("out", "temp"))}


@pytest.mark.parametrize("case", ["symbolic link", "hard link", "link at the temporary name",
                                  "the input under another name"])
def test_write_never_writes_through_links(client, tmp_path, example, case):
    data = in_directory(tmp_path / "data", EXAMPLE, "hills")
    victim = tmp_path / "victim"
    victim.write_bytes(b"another file")
    out = tmp_path / "out"
    if case == "symbolic link":
        (tmp_path / "out.d32").symlink_to(victim)
    elif case == "hard link":
        os.link(victim, tmp_path / "out.d32")
    elif case == "link at the temporary name":
        (tmp_path / "out.d32.part").symlink_to(victim)
    else:
        victim = data / "hills.bin"
        os.link(victim, tmp_path / "out.d32")
    kept = victim.read_bytes()
    if case == "the input under another name":
        with pytest.raises(ValueError) as e:
            kd.write(client, data / "hills", out, *SMALL_GRID)
        assert str(e.value) == (f"The output '{out}.d32' is one of the run's input files under "
                                "another name; choose another output name.")
        assert sorted(p.name for p in tmp_path.iterdir()) == ["data", "out.d32", "victim"]
    else:
        kd.write(client, data / "hills", out, *SMALL_GRID)
        grid = (tmp_path / "out.d32")
        assert not grid.is_symlink() and grid.stat().st_nlink == 1
        assert grid.read_bytes() == kelvane.grid(*example, *SMALL_GRID).values.tobytes()
        assert not (tmp_path / "out.d32.part").exists()
    assert victim.read_bytes() == kept


class Holder:
    """A run of kd.write in a thread of its own, until it ends."""

    def __init__(self, *args, **kwargs):
        self.error = None
        self.thread = threading.Thread(target=self._run, args=args, kwargs=kwargs)
        self.thread.start()

    def _run(self, *args, **kwargs):
        try:
            kd.write(*args, **kwargs)
        except BaseException as e:  # noqa: B036 -- reported by join()
            self.error = e

    def join(self):
        self.thread.join(120)
        assert not self.thread.is_alive()
        if self.error:
            raise self.error


def wait_for(path, seconds=60):
    end = time.monotonic() + seconds
    while not path.exists():
        assert time.monotonic() < end, f"no {path}"
        time.sleep(0.005)


def test_a_second_run_into_the_same_output_is_refused(client, tmp_path, example):
    # The first run holds its claims through its passes, which take seconds
    # in blocks of 16 lines; the second claims shortly after the first has.
    out = tmp_path / "out"
    big = (49.0, -120.3, 0.0025, 0.003, 600, 680)
    first = Holder(client, EXAMPLE, out, *big, block=16)
    wait_for(tmp_path / "out.d32.part")
    with pytest.raises(RuntimeError) as e:
        kd.write(client, EXAMPLE, out, *SMALL_GRID)
    assert str(e.value) == (f"Another run of kelvane is writing '{out}.d32'. Wait for it to end, "
                            "or choose another output name.")
    assert e.value.note == f"'{out}.d32.part' is locked by another process"
    first.join()
    expected = kelvane.grid(*example, *big)
    assert (tmp_path / "out.d32").read_bytes() == expected.values.tobytes()
    assert "IMAGE_LINES        =    600\n" in (tmp_path / "out.lbs").read_text()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["out.d32", "out.lbs", "out.vrt"]


def test_command_line_refused_as_the_program_while_a_program_run_holds_the_files(cluster, tmp_path):
    directory = in_directory(tmp_path / "run", EXAMPLE, "hills")
    args = ["hills", "out", *map(str, SMALL_GRID), "0.5"]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    # The program claims its files before its first key wait, and holds them
    # there.
    holder = subprocess.Popen([os.environ["KELVANE_BINARY"], *args], cwd=directory, env=env,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        wait_for(directory / "out.d32.part")
        program = run([os.environ["KELVANE_BINARY"], *args], directory)
        ours = run([sys.executable, "-m", "kelvane.distributed", "--scheduler",
                    cluster.scheduler_address, *args], directory)
    finally:
        holder.communicate(b"\n\nn", timeout=60)
    assert b"Another run of kelvane is under way in this directory" in program.stdout
    assert (ours.returncode, ours.stdout) == (program.returncode, program.stdout)
    assert ours.stderr.endswith(b"kelvane.distributed: 'temp.dat.part' is locked by another "
                                b"process\n")
    assert holder.returncode == 0
    assert sorted(earlier_set(directory)) == sorted(OUTPUTS)


def test_workers_that_cannot_write_leave_the_earlier_set(client, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    kd.write(client, EXAMPLE, "out", *SMALL_GRID, image=True)
    before = earlier_set(tmp_path)
    assert sorted(before) == sorted(OUTPUTS)

    def limit_file_size(size):
        import resource
        old = resource.getrlimit(resource.RLIMIT_FSIZE)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, old[1]))
        return old[0]

    limits = client.run(limit_file_size, 1000)
    try:
        with pytest.raises(RuntimeError) as e:
            kd.write(client, EXAMPLE, "out", *EXAMPLE_GRID, image=True)
    finally:
        for worker, size in limits.items():
            client.run(limit_file_size, size, workers=[worker])
    assert str(e.value) in ("Could not write to 'out.d32'", "Could not write to 'temp.dat'")
    assert "File too large" in e.value.note
    assert earlier_set(tmp_path) == before


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM], ids=["Ctrl-C", "SIGTERM"])
def test_interrupted_command_line_leaves_the_earlier_set(cluster, tmp_path, sig):
    in_directory(tmp_path / "run", EXAMPLE, "hills")
    program = run([os.environ["KELVANE_BINARY"], "hills", "out", *map(str, SMALL_GRID), "0.5"],
                  tmp_path / "run")
    assert program.returncode == 0
    before = earlier_set(tmp_path / "run")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    ours = subprocess.Popen([sys.executable, "-m", "kelvane.distributed", "--scheduler",
                             cluster.scheduler_address, "--block", "16", "hills", "out", "49.0",
                             "-120.3", "0.0025", "0.003", "600", "680", "0.5"],
                            cwd=tmp_path / "run", env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    # Once the outputs are claimed the passes run, for seconds.
    wait_for(tmp_path / "run" / "out.d32.part")
    ours.send_signal(sig)
    stdout, stderr = ours.communicate(timeout=60)
    assert ours.returncode == -sig, stderr.decode(errors="replace")
    assert b"Traceback" not in stderr
    assert stdout.decode().endswith("     Bin File Min Z = 100   Max Z = 900\n")
    assert earlier_set(tmp_path / "run") == before


def test_workers_see_a_data_set_replaced_with_the_same_sizes_and_times(client, tmp_path, example):
    # As `cp -p` replaces it: the same files written over, their times set back.
    data = in_directory(tmp_path / "data", EXAMPLE, "hills")
    lines, values = example
    first = kd.grid(client, data / "hills", *SMALL_GRID)
    kelvane.write_dataset(tmp_path / "other", lines, values + 10)
    for ext in ("bin", "hdr", "atr"):
        target = data / f"hills.{ext}"
        st = target.stat()
        with open(target, "r+b") as f:
            f.write((tmp_path / f"other.{ext}").read_bytes())
        os.utime(target, ns=(st.st_atime_ns, st.st_mtime_ns))
        assert target.stat().st_size == st.st_size
    second = kd.grid(client, data / "hills", *SMALL_GRID)
    same_grid(second, kelvane.grid(lines, values + 10, *SMALL_GRID))
    assert first.values.tobytes() != second.values.tobytes()


def test_a_data_set_changed_during_the_run_is_refused(client, tmp_path, example):
    data = in_directory(tmp_path / "data", EXAMPLE, "hills")
    lines, values = example

    def replace_data_set(max_z, min_z):
        # Once the first worker has read it, before the passes.
        kelvane.write_dataset(data / "hills", lines, values + 10)

    with pytest.raises(kelvane.DataSetError) as e:
        kd.write(client, data / "hills", tmp_path / "out", *SMALL_GRID,
                 on_data_range=replace_data_set)
    assert str(e.value) == f"The data set '{data / 'hills'}' changed during the run."
    assert sorted(p.name for p in tmp_path.iterdir()) == ["data"]


def test_identical_command_lines_at_once_on_one_scheduler(cluster, tmp_path):
    # The same arguments, the data set by one absolute name, the outputs
    # beside each run.
    args = [sys.executable, "-m", "kelvane.distributed", "--scheduler",
            cluster.scheduler_address, "--block", "16", str(EXAMPLE), "out", "49.0", "-120.3",
            "0.0025", "0.003", "600", "680", "0.5"]
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    runs = []
    for k in range(2):
        (tmp_path / str(k)).mkdir()
        runs.append(subprocess.Popen(args, cwd=tmp_path / str(k), env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE))
    try:
        results = [r.communicate(timeout=120) for r in runs]
    finally:
        for r in runs:
            r.kill()
    assert [r.returncode for r in runs] == [0, 0], results[0][1].decode(errors="replace")
    assert results[0][0] == results[1][0]
    assert earlier_set(tmp_path / "0") == earlier_set(tmp_path / "1")


def test_the_virtual_raster_carries_the_scale_of_decimal_elevations(tmp_path, cluster):
    args = ["hills", "out", *EXAMPLE_WORDS]
    vrts = []
    for who in ("program", "distributed"):
        d = in_directory(tmp_path / who, EXAMPLE, "hills")
        (d / "hills.zscale").write_text(kelvane.rules.zscale_text(2))
        cmd = ([os.environ["KELVANE_BINARY"]] if who == "program" else
               [sys.executable, "-m", "kelvane.distributed", "--scheduler",
                cluster.scheduler_address])
        assert run([*cmd, *args], d).returncode == 0
        vrts.append((d / "out.vrt").read_text())
    assert vrts[0] == vrts[1]
    assert "<Scale>0.01</Scale>" in vrts[1]


def test_help_prints_the_usage():
    r = subprocess.run([sys.executable, "-m", "kelvane.distributed", "--help"],
                       capture_output=True, text=True, env=dict(os.environ))
    assert (r.returncode, r.stdout, r.stderr) == (0, kd.USAGE, "")


def test_counts_add_up_beyond_32_bits():
    from kelvane.distributed.runs import totals
    assert totals([(2**31 - 1, 5.0, 2.0), (1, 7.0, 1.0)]) == (2**31, 7.0, 1.0)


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
    same_grid(g, kelvane.grid(lines, values, *grid, border=True))
