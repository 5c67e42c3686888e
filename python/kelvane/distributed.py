"""kelvane on a Dask cluster: the grid of kelvane.grid, byte for byte, computed
by the workers of a distributed.Client.

    from distributed import Client, LocalCluster
    import kelvane.distributed
    client = Client(LocalCluster(n_workers=4))
    g = kelvane.distributed.grid(client, "examples/synthetic/hills",
                                 49.75, -120.75, 0.01, 0.01, 430, 500)

Every grid line is independent given the contour set and the spline border,
so a run splits into tasks of whole grid lines (`block` lines each):

  1. with border, its four edges, once: two tasks whose results every pass
     task is handed;
  2. the longitude pass, a Dask array of (z, distance) samples of shape
     (rows, cols, 2) in blocks of columns;
  3. the latitude pass, the same array in blocks of rows;
  4. the longitude pass rechunked to blocks of rows (the shuffle) and the
     combination of each row block with the latitude pass's.

grid() gathers the combined rows into a kelvane.GridResult. write() instead
writes every row block at its offset in <out>.d32 (and in the image
temp.dat) from the worker that combined it, so the grid is never whole on one
machine, and then writes the labels and the .vrt as the program does.

The data set is the name of its three files (name.bin, .hdr, .atr) on
storage that every worker can read, or a pair (lines, values) as
kelvane.read_dataset returns it, which is sent to the cluster once. A
worker reads and indexes the data set once and keeps it for the tasks of the
run (and of a next run on the same data set and grid).

Failures are those of kelvane.grid, with the same exceptions and messages,
and the first in the order in which the one-machine run meets them: the
settings and the data set, the longitude border, the longitude lines west
to east, the latitude border, the latitude lines north to south. A worker
lost during a run changes nothing: Dask computes its tasks again elsewhere,
and every task's result, and every write, depends on its arguments alone.

Needs Dask and its distributed scheduler (Debian: python3-dask and
python3-distributed); without them this module imports, and its functions
raise ImportError.

The command line, for a cluster whose workers share the data set's and the
output's storage with the client (the program's arguments and switches,
without key waits or display; Dask's progress bars on standard error):

    python3 -m kelvane.distributed --scheduler ADDRESS [--block N]
        in out lat lon dlat dlon nlat nlon flex [switches]
"""

import contextlib
import ctypes
import math
import operator
import os
import re
import sys
import threading
import uuid
import warnings

import numpy as np

import kelvane
from kelvane import _kelvane

try:
    import dask
    import dask.array as da
    import distributed
except ImportError as _error:
    _dask_missing = _error
else:
    _dask_missing = None

__all__ = ["grid", "write", "default_block", "main"]


def _need_dask():
    if _dask_missing is not None:
        raise ImportError("kelvane.distributed needs Dask and its distributed scheduler "
                          f"(Debian: python3-dask python3-distributed): {_dask_missing}")


# ---------------------------------------------------------------------------
# The data set, as the tasks get it

class _Files:
    """A data set's three files on storage every worker can read. The token
    names the files and their state when the run starts."""

    def __init__(self, name):
        self.name = os.fspath(name)
        self.path = os.path.abspath(self.name)
        stamps = []
        for ext in ("bin", "hdr", "atr"):
            try:
                st = os.stat(f"{self.path}.{ext}")
                stamps.append((st.st_mtime_ns, st.st_size))
            except OSError:
                stamps.append(None)
        self.token = dask.base.tokenize("files", self.path, stamps)

    def arrays(self):
        try:
            lines, values = kelvane.read_dataset(self.path)
        except RuntimeError as e:
            # The message names the files as the caller named them, as the
            # program's does.
            raise _renamed(e, self.path, self.name) from None
        return kelvane._contour_arrays(lines, values)


def _renamed(e, path, name):
    out = type(e)(str(e).replace(path, name))
    if hasattr(e, "text"):
        out.text = e.text.replace(path, name)
    return out


class _Contours:
    """A contour set in memory, sent to the cluster in the task that holds
    it."""

    def __init__(self, lines, values):
        self.points, self.starts, self.values = kelvane._contour_arrays(lines, values)
        self.token = dask.base.tokenize("contours", self.points, self.starts, self.values)

    def arrays(self):
        return self.points, self.starts, self.values


# ---------------------------------------------------------------------------
# On the workers: one Gridding per data set and grid, shared by the tasks

class _Prepared:
    def __init__(self):
        self.ready = threading.Event()
        self.gridding = None
        self.error = None


_griddings = {}  # (data set token, spec) -> _Prepared, the latest used last
_griddings_lock = threading.Lock()
_GRIDDINGS_KEPT = 2


def _gridding(source, spec):
    key = (source.token, spec)
    with _griddings_lock:
        entry = _griddings.pop(key, None)
        build = entry is None
        if build:
            entry = _Prepared()
        _griddings[key] = entry
        while len(_griddings) > _GRIDDINGS_KEPT:
            del _griddings[next(iter(_griddings))]
    if build:
        try:
            entry.gridding = _kelvane.Gridding(*source.arrays(), *spec)
        except Exception as e:
            # Not kept: a task that comes again tries again.
            entry.error = e
            with _griddings_lock:
                if _griddings.get(key) is entry:
                    del _griddings[key]
            raise
        finally:
            entry.ready.set()
    entry.ready.wait()
    if entry.error is not None:
        raise _renamed(entry.error, "", "")
    return entry.gridding


def _held(value):
    return value


def _prepare(source, spec):
    g = _gridding(source, spec)
    return g.data_max_z, g.data_min_z


def _longitude_border(source, spec):
    return _gridding(source, spec).longitude_border()


def _latitude_border(source, spec):
    return _gridding(source, spec).latitude_border()


def _longitude_lines(source, spec, first, end, border):
    return _gridding(source, spec).longitude_lines(first, end, border, None)


def _latitude_lines(source, spec, first, end, border):
    return _gridding(source, spec).latitude_lines(first, end, border, None)


def _combined_rows(source, spec, first, end, longitude, latitude):
    return _gridding(source, spec).combine_rows(first, end, longitude, latitude)


def _joined_rows(function, source, spec, first, end, pieces, latitude, *args):
    longitude = pieces[0] if len(pieces) == 1 else np.concatenate(pieces, axis=1)
    return function(source, spec, first, end, longitude, latitude, *args)


def _write_at(path, name, offset, data):
    view = memoryview(np.ascontiguousarray(data)).cast("B")
    try:
        fd = os.open(path, os.O_WRONLY | os.O_CLOEXEC)
        try:
            while view:
                n = os.pwrite(fd, view, offset)
                view, offset = view[n:], offset + n
        finally:
            os.close(fd)
    except OSError:
        raise _framed(RuntimeError, f"Could not write to '{name}'") from None


def _combine_and_write(source, spec, first, end, longitude, latitude, grid_file, image_file):
    values, image, counts = _combined_rows(source, spec, first, end, longitude, latitude)
    cols = spec[5]
    _write_at(*grid_file, 4 * first * cols, values.astype("<f4", copy=False))
    if image_file:
        _write_at(*image_file, first * cols, image)
    return counts


def _framed(kind, message):
    e = kind(message)
    e.text = f"\n{message}\n\n"
    return e


# ---------------------------------------------------------------------------
# The run

def default_block(rows, cols, threads):
    """Grid lines per task: some two tasks per worker thread in each pass,
    so that the work spreads over the threads while the tasks stay few (each
    costs the scheduler and the shuffle); at most 256 MiB of samples per
    task; and at most 1024 tasks a pass, which bounds the shuffle's pieces
    (tasks squared) for the scheduler."""
    longest = max(rows, cols)
    block = math.ceil(longest / (2 * max(threads, 1)))
    block = min(block, max(1, (256 << 20) // (8 * longest)))
    return max(block, math.ceil(longest / 1024), 1)


def _ranges(lines, block):
    return [(a, min(a + block, lines)) for a in range(0, lines, block)]


class _Run:
    """A run's tasks on the cluster, up to the combination."""

    def __init__(self, client, dataset, spec, block, show_progress=False):
        _need_dask()
        self.client = client
        self.spec = spec
        self.rows, self.cols, border = spec[4], spec[5], spec[7]
        # Settings that cannot make a grid are refused before anything runs.
        _kelvane.image_label(*spec[:7])
        if isinstance(dataset, (str, bytes, os.PathLike)):
            self.source = _Files(os.fsdecode(dataset))
            self.shown_name = self.source.name
            source = self.source
        else:
            lines, values = dataset
            self.source = _Contours(lines, values)
            self.shown_name = ""
            # Sent once, in a task that holds it: the scheduler can compute it
            # again when the workers that held it are lost, which it cannot do
            # for scattered data (of which Dask keeps a single copy).
            with warnings.catch_warnings():
                warnings.filterwarnings("ignore", "Large object of size")
                source = client.submit(_held, self.source,
                                       key=f"kelvane-contours-{self.source.token}")
        if block is None:
            block = default_block(self.rows, self.cols, sum(client.nthreads().values()))
        block = kelvane._count("block", block)
        if block < 1:
            raise ValueError(f"block must be at least 1, not {block}")
        self.block = block
        self.show_progress = show_progress
        self.token = dask.base.tokenize(self.source.token, spec, block)
        self.source_arg = source
        self.border = border
        self.col_ranges = _ranges(self.cols, block)
        self.row_ranges = _ranges(self.rows, block)
        t = self.token
        self._prepare = client.submit(_prepare, source, spec, key=f"kelvane-prepare-{t}")
        self._borders = []
        if border:
            self._borders = [
                client.submit(_longitude_border, source, spec,
                              key=f"kelvane-longitude-border-{t}"),
                client.submit(_latitude_border, source, spec, key=f"kelvane-latitude-border-{t}")]
        self.longitude = self.latitude = None

    def data_range(self):
        """The contour values' range (max, min), once the first worker has
        read the data set; raises its failure."""
        return self._prepare.result()

    def passes(self):
        """Runs both passes and returns their violations, or raises the first
        failure in the one-machine run's order."""
        client, spec, source, t = self.client, self.spec, self.source_arg, self.token
        distributed.wait([self._prepare, *self._borders])
        _raise_first([self._prepare])
        # Every pass task is handed the border's entries computed once.
        lon_border = lat_border = None
        if self.border:
            _raise_first(self._borders[:1])
            lon_border = self._borders[0]
            if self._borders[1].status == "finished":
                lat_border = self._borders[1]
        with self._unqueued():
            delayed = dask.delayed
            lon_parts = [
                delayed(_longitude_lines, nout=2)(source, spec, a, b, lon_border,
                                                  dask_key_name=f"kelvane-longitude-lines-{t}-{k}")
                for k, (a, b) in enumerate(self.col_ranges)]
            lon = da.concatenate(
                [da.from_delayed(p[0], (self.rows, b - a, 2), np.float32)
                 for p, (a, b) in zip(lon_parts, self.col_ranges)], axis=1)
            collections = [lon, *(p[1] for p in lon_parts)]
            lat_parts = []
            if not self.border or lat_border is not None:
                lat_parts = [
                    delayed(_latitude_lines, nout=2)(source, spec, a, b, lat_border,
                                                     dask_key_name=f"kelvane-latitude-lines-{t}-{k}")
                    for k, (a, b) in enumerate(self.row_ranges)]
                lat = da.concatenate(
                    [da.from_delayed(p[0], (b - a, self.cols, 2), np.float32)
                     for p, (a, b) in zip(lat_parts, self.row_ranges)], axis=0)
                collections += [lat, *(p[1] for p in lat_parts)]
        persisted = client.persist(collections, optimize_graph=False)
        self.longitude = persisted[0]
        lon_v = [distributed.futures_of(d)[0] for d in persisted[1:1 + len(lon_parts)]]
        lat_v = []
        if lat_parts:
            self.latitude = persisted[1 + len(lon_parts)]
            lat_v = [distributed.futures_of(d)[0] for d in persisted[2 + len(lon_parts):]]
        self._wait(distributed.futures_of(persisted))
        _raise_first(lon_v + self._borders[1:] + lat_v)
        return sum(client.gather(lon_v)), sum(client.gather(lat_v))

    def combination(self, function, *args):
        """function(source, spec, first, end, longitude rows, latitude rows,
        *args) on every row block, after the shuffle: its results in row
        order."""
        run = uuid.uuid4().hex
        with self._unqueued():
            # The shuffle: the longitude pass rechunked to the latitude pass's
            # row blocks. The rows of a row block go from every column block
            # straight to the combination of that block, which joins them:
            # each piece moves once, and the latitude block, the largest
            # input, keeps the combination on the worker that holds it.
            columns = self.longitude.to_delayed(optimize_graph=False).ravel()
            latitude = self.latitude.to_delayed(optimize_graph=False).ravel()
            tasks = []
            for k, (a, b) in enumerate(self.row_ranges):
                pieces = [dask.delayed(operator.getitem)(c, slice(a, b),
                                                         dask_key_name=f"kelvane-shuffle-{run}-{k}-{j}")
                          for j, c in enumerate(columns)]
                tasks.append(dask.delayed(_joined_rows, pure=False)(
                    function, self.source_arg, self.spec, a, b, pieces, latitude[k], *args,
                    dask_key_name=f"kelvane-combine-{run}-{k}"))
        futures = self.client.compute(tasks, optimize_graph=False)
        self._wait(futures)
        _raise_first(futures)
        return futures

    def release(self):
        self._prepare = self.longitude = self.latitude = None
        self._borders = []

    def _unqueued(self):
        # Dask 2022.12 holds back the tasks of a large group with few inputs
        # (the passes' blocks, the shuffle's pieces) until a worker has a
        # thread free. A task whose input is lost with a worker and computed
        # again then stays queued behind the tasks that wait for it, and the
        # run stalls. Loose restrictions to every worker keep the run's tasks
        # out of that queue.
        workers = list(self.client.scheduler_info()["workers"])
        return dask.annotate(workers=workers, allow_other_workers=True)

    def _wait(self, futures):
        if self.show_progress:
            with contextlib.redirect_stdout(sys.stderr):
                distributed.progress(futures, notebook=False)
        distributed.wait(futures)


def _raise_first(futures):
    for f in futures:
        if f.status != "finished":
            f.result()


def _spec(north, west, dlat, dlon, rows, cols, flex, border, clamp, exact_positions):
    # One thread per task: Dask runs as many tasks at once as a worker has
    # threads.
    return kelvane._grid_arguments(north, west, dlat, dlon, rows, cols, flex, border, clamp,
                                   exact_positions, 1)


def _geotransform(spec):
    north, west, dlat, dlon = (float(np.float32(v)) for v in spec[:4])
    return (west - dlon / 2.0, dlon, 0.0, north + dlat / 2.0, 0.0, -dlat)


def _result(run, data_range, violations, totals, values=None, image=None):
    nodes_without_value, max_z, min_z = totals
    return kelvane.GridResult(dict(
        values=values, image=image, rows=run.rows, cols=run.cols,
        longitude_violations=violations[0], latitude_violations=violations[1],
        nodes_without_value=nodes_without_value, max_z=max_z, min_z=min_z,
        data_max_z=data_range[0], data_min_z=data_range[1],
        geotransform=_geotransform(run.spec), used_work_files=False, threads=1))


def _totals(counts):
    total = (0, kelvane.NODATA, kelvane.NODATA)
    for c in counts:
        total = kelvane.add_rows(total, c)
    return total


def grid(client, dataset, north, west, dlat, dlon, rows, cols, flex=0.5, border=False,
         clamp=True, exact_positions=False, block=None):
    """kelvane.grid on the workers of client: the same arguments (dataset
    for the contour lines, see the module's text) and the same GridResult,
    whose values and image are gathered here (5 bytes per node).

    block  grid lines per task (default: default_block for the grid and the
           cluster's worker threads)
    """
    spec = _spec(north, west, dlat, dlon, rows, cols, flex, border, clamp, exact_positions)
    run = _Run(client, dataset, spec, block)
    try:
        data_range = run.data_range()
        violations = run.passes()
        values = np.empty((run.rows, run.cols), dtype=np.float32)
        image = np.empty((run.rows, run.cols), dtype=np.uint8)
        futures = run.combination(_combined_rows)
        counts = []
        for (a, b), f in zip(run.row_ranges, futures):
            v, im, c = f.result()
            values[a:b], image[a:b] = v, im
            counts.append(c)
            f.release()
        return _result(run, data_range, violations, _totals(counts), values, image)
    finally:
        run.release()


def _remove(name):
    with contextlib.suppress(OSError):
        os.remove(name)


def _create(name, size):
    try:
        with open(name, "wb") as f:
            f.truncate(size)
    except OSError:
        raise _framed(RuntimeError, f"Could not open '{name}' to write.") from None


def _write_label(name, text):
    # Whole or not at all: written beside, then renamed into place.
    temporary = f"{name}.{os.getpid()}.tmp"
    try:
        f = open(temporary, "w", encoding="utf-8", errors="surrogateescape", newline="")
    except OSError:
        raise _framed(RuntimeError, f"Could not open '{name}' to write.") from None
    try:
        with f:
            f.write(text)
        os.replace(temporary, name)
    except OSError:
        _remove(temporary)
        raise _framed(RuntimeError, f"Could not write to '{name}'.") from None


def write(client, dataset, out, north, west, dlat, dlon, rows, cols, flex=0.5, border=False,
          clamp=True, exact_positions=False, block=None, image=False, input_name=None,
          on_data_range=None, show_progress=False):
    """Grids as grid() does and writes the program's files instead of
    gathering the grid: <out>.d32 (float32 rows, little-endian), each block
    of rows at its offset by the worker that combined it, then its label
    <out>.lbs and the GDAL virtual raster <out>.vrt; with image, also the
    8-bit image temp.dat and its label temp.lbl in the working directory.
    The files must lie on storage that the workers and this process share.

    As the program does, a failure of the passes leaves earlier outputs as
    they were; the labels and the .vrt of an earlier grid go before the
    grid is rewritten. Returns the GridResult without values and image
    (None).

    input_name      the data set's name in the label (default: dataset as
                    given, or "" for a contour set in memory)
    on_data_range   called with (max, min) of the contour values once the
                    data set is read
    show_progress   Dask's progress bars on standard error
    """
    spec = _spec(north, west, dlat, dlon, rows, cols, flex, border, clamp, exact_positions)
    out = os.fsdecode(out)
    run = _Run(client, dataset, spec, block, show_progress)
    try:
        data_range = run.data_range()
        if on_data_range:
            on_data_range(*data_range)
        violations = run.passes()

        grid_name = out + ".d32"
        _remove(out + ".lbs")
        _remove(out + ".vrt")
        if image:
            _remove("temp.lbl")
        _create(grid_name, 4 * run.rows * run.cols)
        image_file = None
        if image:
            _create("temp.dat", run.rows * run.cols)
            image_file = (os.path.abspath("temp.dat"), "temp.dat")
        futures = run.combination(_combine_and_write, (os.path.abspath(grid_name), grid_name),
                                  image_file)
        totals = _totals(client.gather(futures))
        del futures

        name = run.shown_name if input_name is None else input_name
        if image:
            _write_label("temp.lbl", _kelvane.image_label(*spec[:7]))
        _write_label(out + ".lbs", _kelvane.grid_label(*spec[:7], name, out, totals[1], totals[2]))
        _write_label(out + ".vrt", _kelvane.vrt_sidecar(*spec[:7], out))
        return _result(run, data_range, violations, totals)
    finally:
        run.release()


# ---------------------------------------------------------------------------
# The command line

USAGE = """\
usage: python3 -m kelvane.distributed --scheduler ADDRESS [--block N]
           in out lat lon dlat dlon nlat nlon flex [switches]

Grids the data set `in` into `out` as the program kelvane does, with the same
arguments and switches (/b, /v OFF, /g), on the Dask cluster whose scheduler is
at ADDRESS (tcp://host:8786, say). The data set and the outputs must lie on
storage that the workers share with this machine.

  --block N   grid lines per task (default: from the grid and the workers)
"""

_libc = None


def _scan_float(word):
    """"%f" into a float32, as the program reads its numbers: the leading
    number of the word, 0 when there is none."""
    global _libc
    if _libc is None:
        _libc = ctypes.CDLL(None)
    v = ctypes.c_float(0.0)
    _libc.sscanf(os.fsencode(word), b"%f", ctypes.byref(v))
    return v.value


def _scan_count(word):
    """"%d" into a 32-bit count: the leading integer of the word, 0 when there
    is none, held at the ends of the 32-bit range beyond them."""
    m = re.match(rb"[ \t\n\v\f\r]*([+-]?[0-9]+)", os.fsencode(word))
    if not m:
        return 0
    return max(-2**31, min(2**31 - 1, int(m.group(1))))


def _same_word(a, b):
    # Whole words, ASCII letters in either case.
    return os.fsencode(a).upper() == b.upper()


def _switches(args, say):
    """The program's switch words, with its acknowledgements: border, clamp,
    exact positions."""
    border, clamp, exact = False, True, False

    def extrapolation_word(word):
        if _same_word(word, b"ON"):
            say("Extrapolate=ON   Exrapolated values will be used.\n")
        if _same_word(word, b"NO_USE"):
            say("     UseExt=OFF    Extrapolated values will not be used\n")

    for i, a in enumerate(args):
        if _same_word(a, b"/b"):
            border = True
            say("Spline Border = ON\n")
        elif _same_word(a, b"/e"):
            for w in args[i + 1:i + 3]:
                extrapolation_word(w)
        elif _same_word(a, b"/v"):
            if i + 1 < len(args) and _same_word(args[i + 1], b"OFF"):
                clamp = False
                say("       IsoV=OFF    Values may now exceed isopleth limits.\n")
        elif _same_word(a, b"/g"):
            exact = True
            say("Exact Grid Positions = ON\n")
        elif _same_word(a, b"/p"):
            print("kelvane.distributed: no progress picture (/p) without the progress view",
                  file=sys.stderr)
    return border, clamp, exact


def _summary(args, numbers, say):
    north, west, dlat, dlon, rows, cols, flex = numbers
    with np.errstate(over="ignore", invalid="ignore"):
        south = float(np.float32(north - (rows - 1) * dlat))
        east = float(np.float32((cols - 1) * dlon + west))
    say(f"\n    Input File Name = '{args[0]}'\n")
    say(f"   Output File Name = '{args[1]}'\n")
    say("     Upper Left Lat = %8.4f\n" % north)
    say("     Upper Left Lon = %9.4f\n" % west)
    say("    Lower Right Lat = %8.4f\n" % south)
    say("    Lower Right Lon = %9.4f\n" % east)
    say("       Lat Spaacing = %0.8g\n" % dlat)
    say("        Lon Spacing = %0.8g\n" % dlon)
    say("Number of Lat Lines = %d\n" % rows)
    say("Number of Lon Lines = %d\n" % cols)
    say("        Flexibility = %0.6g\n" % flex)


def _settings_problem(args, numbers):
    for name, value, k in (("lat", numbers[0], 2), ("lon", numbers[1], 3), ("dlat", numbers[2], 4),
                           ("dlon", numbers[3], 5), ("flex", numbers[6], 8)):
        if not math.isfinite(value):
            return f"The {name} argument '{args[k]}' is not a finite number."
    try:
        _kelvane.image_label(*numbers)
    except ValueError as e:
        return str(e)
    return ""


def _output_problem(out):
    for ext in (".d32", ".lbs"):
        if os.path.isdir(out + ext):
            return f"The output '{out}{ext}' is a directory."
    directory = os.path.dirname(out) or "."
    if not os.access(directory, os.W_OK):
        return f"The output directory '{directory}' cannot be written."
    if not os.access(".", os.W_OK):
        return "The working directory cannot be written."
    return ""


def _input_problem(name):
    # The program opens the three files first and names the first that does
    # not open.
    for ext in ("bin", "hdr", "atr"):
        path = f"{name}.{ext}"
        try:
            if os.path.isdir(path):
                raise OSError
            with open(path, "rb"):
                pass
        except OSError:
            return f"could not open '{path}'\n"
    return ""


def _options(argv):
    scheduler, block, rest = None, None, list(argv)
    while rest and rest[0].startswith("--"):
        option = rest.pop(0)
        name, eq, value = option.partition("=")
        if name not in ("--scheduler", "--block"):
            raise SystemExit(f"kelvane.distributed: unknown option {option}")
        if not eq:
            if not rest:
                raise SystemExit(f"kelvane.distributed: {name} needs a value")
            value = rest.pop(0)
        if name == "--scheduler":
            scheduler = value
        else:
            try:
                block = int(value)
            except ValueError:
                raise SystemExit(f"kelvane.distributed: --block needs a number, not {value!r}")
    return scheduler, block, rest


def main(argv=None):
    """The command line; returns the exit status (0 done, 1 failed, 2 usage)."""
    argv = sys.argv[1:] if argv is None else argv
    scheduler, block, args = _options(argv)
    if scheduler is None or len(args) < 9:
        sys.stdout.write(USAGE)
        return 2
    try:
        _need_dask()
    except ImportError as e:
        print(e, file=sys.stderr)
        return 1

    def say(text):
        sys.stdout.write(text)

    def fail(text):
        say(text)
        sys.stdout.flush()
        return 1

    say("\n\n\n\n\n")
    border, clamp, exact = _switches(args, say)
    problem = _input_problem(args[0])
    if problem:
        return fail(problem)
    numbers = tuple(_scan_float(w) for w in args[2:6]) + (
        _scan_count(args[6]), _scan_count(args[7]), _scan_float(args[8]))
    _summary(args, numbers, say)
    for problem in (_settings_problem(args, numbers), _output_problem(args[1])):
        if problem:
            return fail(f"\n{problem}\n\n")
    sys.stdout.flush()

    def data_range(max_z, min_z):
        say("     Bin File Min Z = %0.6g   Max Z = %0.6g\n" % (min_z, max_z))
        sys.stdout.flush()

    try:
        with distributed.Client(scheduler, timeout="30s") as client:
            g = write(client, args[0], args[1], *numbers, border=border, clamp=clamp,
                      exact_positions=exact, block=block, image=True, input_name=args[0],
                      on_data_range=data_range, show_progress=True)
    except (ValueError, RuntimeError) as e:
        return fail(getattr(e, "text", f"\n{e}\n\n"))
    except OSError as e:
        print(f"kelvane.distributed: the scheduler at {scheduler}: {e}", file=sys.stderr)
        return 1
    say(_kelvane.run_report(g.longitude_violations, g.latitude_violations,
                            g.nodes_without_value))
    say(f"\nThe gridded data files '{args[1]}.d32' and '{args[1]}.lbs' have been created.\n")
    return 0


if __name__ == "__main__":
    # Run as kelvane.distributed, so that the workers find the tasks there.
    from kelvane.distributed import main as _main
    sys.exit(_main())
