"""A run's tasks on the cluster, up to the combination.

Every grid line is independent given the contour set and the spline border,
so a run splits into tasks of whole grid lines (`block` lines each):

  1. the data set, read and prepared by the first worker (the contour
     values' range), and with border its four edges, once: two tasks whose
     results every pass task is handed;
  2. the longitude pass, a Dask array of (z, distance) samples of shape
     (rows, cols, 2) in blocks of columns;
  3. the latitude pass, the same array in blocks of rows;
  4. the longitude pass rechunked to blocks of rows (the shuffle) and the
     combination of each row block with the latitude pass's.

Every key of a run holds the run's own identifier: two runs at once, even
identical ones, share no task, and neither waits on the other."""

import contextlib
import math
import operator
import sys
import uuid
import warnings

import numpy as np

from . import tasks
from .sources import Contours

try:
    import dask
    import dask.array as da
    import distributed
except ImportError as _error:
    _dask_missing = _error
else:
    _dask_missing = None


def need_dask():
    if _dask_missing is not None:
        raise ImportError("kelvane.distributed needs Dask and its distributed scheduler "
                          f"(Debian: python3-dask python3-distributed): {_dask_missing}")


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


def _block(value):
    if isinstance(value, bool) or not isinstance(value, int):
        if not (isinstance(value, float) and math.isfinite(value) and value == int(value)):
            raise ValueError(f"block must be a whole number, not {value!r}")
    value = int(value)
    if value < 1:
        raise ValueError(f"block must be at least 1, not {value}")
    return value


def _ranges(lines, block):
    return [(a, min(a + block, lines)) for a in range(0, lines, block)]


def _raise_first(futures):
    for f in futures:
        if f.status != "finished":
            f.result()


class Run:
    """The tasks of one run of spec over source (sources.Files or
    sources.Contours) on client's cluster."""

    def __init__(self, client, source, spec, block, show_progress=False):
        need_dask()
        self.client = client
        self.spec = spec
        self.id = uuid.uuid4().hex
        self.source = source
        if block is None:
            block = default_block(spec.rows, spec.cols, sum(client.nthreads().values()))
        self.block = _block(block)
        self.show_progress = show_progress
        self.col_ranges = _ranges(spec.cols, self.block)
        self.row_ranges = _ranges(spec.rows, self.block)
        self._source_arg = source
        if isinstance(source, Contours):
            # Sent once, in a task that holds it: the scheduler can compute it
            # again when the workers that held it are lost, which it cannot do
            # for scattered data (of which Dask keeps a single copy).
            with warnings.catch_warnings():
                warnings.filterwarnings("ignore", "Large object of size")
                self._source_arg = client.submit(tasks.held, source,
                                                 key=self._key("contours"))
        self._prepare = client.submit(tasks.prepare, self._source_arg, spec,
                                      key=self._key("prepare"))
        self._range = None
        self._borders = []
        self.longitude = self.latitude = None

    def _key(self, *parts):
        return "-".join(("kelvane", parts[0], self.id, *map(str, parts[1:])))

    def data_range(self):
        """The contour values' range (max, min), once the first worker has
        read the data set; raises its failure. The tasks that follow are
        handed the data set as that worker read it, and refuse one that has
        changed since."""
        if self._range is None:
            max_z, min_z, key = self._prepare.result()
            if self._source_arg is self.source:
                self.source = self._source_arg = self.source.expecting(key)
            self._range = (max_z, min_z)
        return self._range

    def passes(self):
        """Runs both passes and returns their violations, or raises the first
        failure in the one-machine run's order."""
        self.data_range()
        client, spec, source = self.client, self.spec, self._source_arg
        if spec.border:
            self._borders = [
                client.submit(tasks.longitude_border, source, spec,
                              key=self._key("longitude-border")),
                client.submit(tasks.latitude_border, source, spec,
                              key=self._key("latitude-border"))]
            distributed.wait(self._borders)
        # Every pass task is handed the border's entries computed once.
        lon_border = lat_border = None
        if spec.border:
            _raise_first(self._borders[:1])
            lon_border = self._borders[0]
            if self._borders[1].status == "finished":
                lat_border = self._borders[1]
        with self._unqueued():
            delayed = dask.delayed
            lon_parts = [
                delayed(tasks.longitude_lines, nout=2)(
                    source, spec, a, b, lon_border,
                    dask_key_name=self._key("longitude-lines", k))
                for k, (a, b) in enumerate(self.col_ranges)]
            lon = da.concatenate(
                [da.from_delayed(p[0], (spec.rows, b - a, 2), np.float32)
                 for p, (a, b) in zip(lon_parts, self.col_ranges)], axis=1)
            collections = [lon, *(p[1] for p in lon_parts)]
            lat_parts = []
            if not spec.border or lat_border is not None:
                lat_parts = [
                    delayed(tasks.latitude_lines, nout=2)(
                        source, spec, a, b, lat_border,
                        dask_key_name=self._key("latitude-lines", k))
                    for k, (a, b) in enumerate(self.row_ranges)]
                lat = da.concatenate(
                    [da.from_delayed(p[0], (b - a, spec.cols, 2), np.float32)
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
        *args) on every row block, after the shuffle: its futures in row
        order."""
        with self._unqueued():
            # The shuffle: the longitude pass rechunked to the latitude pass's
            # row blocks. The rows of a row block go from every column block
            # straight to the combination of that block, which joins them:
            # each piece moves once, and the latitude block, the largest
            # input, keeps the combination on the worker that holds it.
            columns = self.longitude.to_delayed(optimize_graph=False).ravel()
            latitude = self.latitude.to_delayed(optimize_graph=False).ravel()
            blocks = []
            for k, (a, b) in enumerate(self.row_ranges):
                pieces = [dask.delayed(operator.getitem)(c, slice(a, b),
                                                         dask_key_name=self._key("shuffle", k, j))
                          for j, c in enumerate(columns)]
                blocks.append(dask.delayed(tasks.joined_rows, pure=False)(
                    function, self._source_arg, self.spec, a, b, pieces, latitude[k], *args,
                    dask_key_name=self._key("combine", k)))
        return self._finished(self.client.compute(blocks, optimize_graph=False))

    def relaxation(self, function, *args):
        """The combination, then function(source, spec, first, end,
        window_first, window_end, blocks, borders, *args) on every row block
        (tasks.relaxed_rows or tasks.relax_and_write): each block relaxed in
        a window of spec.halo rows on each side, from the combined blocks
        that cover it; its futures in row order."""
        combined = self.combination(tasks.combined_rows)
        halo = self.spec.halo
        borders = (self._borders[0], self._borders[1]) if self.spec.border else (None, None)
        futures = []
        with self._unqueued():
            for k, (a, b) in enumerate(self.row_ranges):
                lo, hi = max(0, a - halo), min(self.spec.rows, b + halo)
                blocks = [(c, d, f) for (c, d), f in zip(self.row_ranges, combined)
                          if c < hi and lo < d]
                futures.append(self.client.submit(
                    function, self._source_arg, self.spec, a, b, lo, hi, blocks, borders, *args,
                    key=self._key("relax", k), pure=False))
        return self._finished(futures)

    def _finished(self, futures):
        """The futures once they are done; the first failure raised, and
        the rest cancelled, when one fails."""
        try:
            self._wait(futures)
            _raise_first(futures)
        except BaseException:
            with contextlib.suppress(Exception):
                self.client.cancel(futures)
            raise
        return futures

    def release(self):
        """Lets go of every task of the run; the cluster cancels those that
        have not run."""
        held = [self._prepare, *self._borders]
        for collection in (self.longitude, self.latitude):
            if collection is not None:
                held += distributed.futures_of(collection)
        self._prepare = self.longitude = self.latitude = None
        self._borders = []
        with contextlib.suppress(Exception):
            self.client.cancel([f for f in held if f is not None])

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
