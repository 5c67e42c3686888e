"""kelvane: contour lines to a regular latitude/longitude grid, from numpy.

    import kelvane
    lines, values = kelvane.read_dataset("hills")       # hills.bin, .hdr, .atr
    g = kelvane.grid(lines, values, 50, -120, 0.5, 0.25, 11, 9)
    g.values        # float32 (rows, cols); g.nodata where a node has no value

The grid is the one the kelvane program writes to <out>.d32 for the same data
set and settings, byte for byte: row r at latitude north - r * dlat, column c
at longitude west + c * dlon.

Contour lines are a sequence of arrays of shape (n, 2), each point a latitude
and a longitude in degrees (float32), and values one integer contour value
per line.

Errors: ValueError for arguments with which no grid can be made (the message
is the program's refusal), MemoryError when the system has not enough memory
for the grid ("Not enough memory to make the grid."), RuntimeError for faults
of the data (the program's message), kelvane.Cancelled when the progress callable returned False, and
KeyboardInterrupt for Ctrl-C. A stopped run leaves nothing behind.

The computation runs without the GIL, so other Python threads go on, and any
number of threads may grid at once. It is held in memory when its two passes
(16 bytes per node) fit KELVANE_MEMORY_BUDGET bytes (by default half of the
machine's memory), and otherwise goes through work files in a private
directory under $TMPDIR that is always removed.
"""

import numbers

import numpy as np

from . import _kelvane
from ._kelvane import Cancelled

__version__ = _kelvane.__version__
__all__ = ["grid", "read_dataset", "write_dataset", "GridResult", "Gridding", "Cancelled",
           "NODATA", "add_rows"]

NODATA = float(_kelvane.NODATA)


class GridResult:
    """The result of kelvane.grid.

    values                 float32 array (rows, cols), NODATA without value
    image                  uint8 array (rows, cols): the 8-bit image over the
                           contour values' range (the program's temp.dat)
    nodata                 -9999.0
    rows, cols             the grid's size
    longitude_violations   nodes outside their isopleth limits, per pass
    latitude_violations
    nodes_without_value    nodes that neither pass gave a value
    max_z, min_z           the grid's range (NODATA when no node has a value)
    data_max_z, data_min_z the contour values' range
    geotransform           GDAL's geotransform, nodes as pixel centres:
                           (west - dlon/2, dlon, 0, north + dlat/2, 0, -dlat)
    bounds                 the pixels' outer edges in GDAL's upper-left,
                           lower-right order (-a_ullr, outputBounds of
                           gdal.Translate): (west, north, east, south)
    used_work_files        True when the passes went through work files
    threads                the worker threads the run used: the threads asked
                           for, held at the machine's cores
    """

    __slots__ = ("values", "image", "nodata", "rows", "cols", "longitude_violations",
                 "latitude_violations", "nodes_without_value", "max_z", "min_z", "data_max_z",
                 "data_min_z", "geotransform", "bounds", "used_work_files", "threads")

    def __init__(self, fields):
        self.nodata = NODATA
        for name, value in fields.items():
            setattr(self, name, value)
        x, dx, _, y, _, dy = self.geotransform
        self.bounds = (x, y, x + self.cols * dx, y + self.rows * dy)

    def __repr__(self):
        return (f"<kelvane.GridResult {self.rows} x {self.cols}, z {self.min_z:g} to "
                f"{self.max_z:g}, {self.nodes_without_value} nodes without value>")


def _count(name, value):
    if isinstance(value, bool) or not isinstance(value, (numbers.Integral, numbers.Real)):
        raise ValueError(f"{name} must be a whole number, not {value!r}")
    if isinstance(value, numbers.Real) and not isinstance(value, numbers.Integral):
        if value != value or value in (float("inf"), float("-inf")) or value != int(value):
            raise ValueError(f"{name} must be a whole number, not {value!r}")
    n = int(value)
    if not -2**31 <= n < 2**31:
        raise ValueError(f"{name} = {n} is beyond the range of a 32-bit count")
    return n


def _number(name, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise ValueError(f"{name} must be a number, not {value!r}")
    return float(value)


def _threads(threads):
    if threads is None:
        return 0
    n = _count("threads", threads)
    if n < 1:
        raise ValueError(f"threads must be at least 1, not {n}")
    return n


def _progress(progress):
    if progress is not None and not callable(progress):
        raise ValueError(f"progress must be callable (fraction, stage), not {progress!r}")
    return progress


def _contour_arrays(lines, values):
    """The lines and values as the extension takes them: all points in one
    float32 (n, 2) array, the start of every line in it, int32 values."""
    if isinstance(lines, np.ndarray) and lines.dtype != object:
        raise ValueError("lines is a sequence of arrays of shape (n, 2), one per line")
    lines = list(lines)
    values = np.asarray(values)
    if values.ndim != 1 or len(values) != len(lines):
        raise ValueError(f"values holds {values.size} contour values for {len(lines)} lines")
    if len(values) and values.dtype.kind not in "iuf":
        raise ValueError(f"contour values must be whole numbers, not {values.dtype}")
    if values.dtype.kind == "f" and not np.all(np.isfinite(values) & (values == np.round(values))):
        raise ValueError("contour values must be whole numbers")
    if len(values) and (values.min() < -2**31 or values.max() >= 2**31):
        raise ValueError("contour values must fit in 32 bits")
    arrays = []
    for k, line in enumerate(lines):
        a = np.asarray(line, dtype=np.float32)
        if a.size == 0:
            a = a.reshape(0, 2)
        if a.ndim != 2 or a.shape[1] != 2:
            raise ValueError(f"line {k} has shape {a.shape}; a line is an array of shape (n, 2) "
                             "of latitude, longitude")
        arrays.append(a)
    starts = np.zeros(len(arrays) + 1, dtype=np.int64)
    np.cumsum([len(a) for a in arrays], out=starts[1:])
    points = np.concatenate(arrays) if arrays else np.empty((0, 2), dtype=np.float32)
    return np.ascontiguousarray(points, dtype=np.float32), starts, values.astype(np.int32)


def _grid_arguments(north, west, dlat, dlon, rows, cols, flex, border, clamp, exact_positions,
                    threads):
    return (_number("north", north), _number("west", west), _number("dlat", dlat),
            _number("dlon", dlon), _count("rows", rows), _count("cols", cols),
            _number("flex", flex), bool(border), bool(clamp), bool(exact_positions),
            _threads(threads))


def grid(lines, values, north, west, dlat, dlon, rows, cols, flex=0.5, border=False, clamp=True,
         exact_positions=False, threads=None, progress=None):
    """Grids contour lines into rows x cols nodes from (north, west), spaced
    dlat southward and dlon eastward (degrees), and returns a GridResult.

    flex             spline flexibility, 0 (straight) to 1 (full cubic spline)
    border           spline border: splines along the four edges give every
                     grid line an entry at each end (the program's /b)
    clamp            hold spline values within the isopleth limits (/v)
    exact_positions  nodes at north - r*dlat, west + c*dlon (/g); by default
                     the positions are stepped as the program steps them
    threads          worker threads (default and at most: the machine's cores)
    progress         progress(fraction, stage) -> False to stop, called on
                     this thread when a stage starts and then about every
                     hundredth or tenth of a second; stage is "border",
                     "longitude lines", "latitude lines" or "combining"
    """
    points, starts, values = _contour_arrays(lines, values)
    fields = _kelvane.grid(points, starts, values,
                           *_grid_arguments(north, west, dlat, dlon, rows, cols, flex, border,
                                            clamp, exact_positions, threads),
                           _progress(progress))
    return GridResult(fields)


def read_dataset(name):
    """Reads the data set name.bin, name.hdr and name.atr: returns (lines,
    values), a list of float32 (n, 2) arrays and an int32 array."""
    return _kelvane.read_dataset(str(name))


def write_dataset(name, lines, values):
    """Writes lines and values as the data set name.bin, name.hdr and
    name.atr, all three or none."""
    points, starts, values = _contour_arrays(lines, values)
    _kelvane.write_dataset(str(name), points, starts, values)


def add_rows(total, next):
    """Puts together the counts (nodes_without_value, max_z, min_z) of two
    consecutive blocks of rows from Gridding.combine_rows, in row order."""
    return _kelvane.add_rows(tuple(total), tuple(next))


class Gridding:
    """A grid prepared for a set of contour lines, with the run in parts: the
    road by which a distributed engine splits a grid. Every grid line is
    independent given the contour lines and the border, so

        g = kelvane.Gridding(lines, values, north, west, dlat, dlon, rows, cols)
        ends = g.longitude_border()                  # None without border
        lon, v1 = g.longitude_lines(i0, i1, ends)    # (rows, i1 - i0, 2)
        ends = g.latitude_border()
        lat, v2 = g.latitude_lines(j0, j1, ends)     # (j1 - j0, cols, 2)
        values, image, counts = g.combine_rows(r0, r1, lon_rows, lat_rows)
        total = kelvane.add_rows(total, counts)      # blocks in row order

    give, put together, the same bytes as g.run() (and kelvane.grid). The
    samples are float32 (z, distance) pairs; the violations add up.
    """

    def __init__(self, lines, values, north, west, dlat, dlon, rows, cols, flex=0.5,
                 border=False, clamp=True, exact_positions=False, threads=None):
        points, starts, values = _contour_arrays(lines, values)
        self._g = _kelvane.Gridding(points, starts, values,
                                    *_grid_arguments(north, west, dlat, dlon, rows, cols, flex,
                                                     border, clamp, exact_positions, threads))

    @property
    def data_max_z(self):
        """The contour values' range, the scale of the image."""
        return self._g.data_max_z

    @property
    def data_min_z(self):
        return self._g.data_min_z

    @property
    def threads(self):
        """The worker threads of its runs: those asked for, held at the
        machine's cores."""
        return self._g.threads

    def run(self, progress=None):
        return GridResult(self._g.run(_progress(progress)))

    def longitude_border(self):
        return self._g.longitude_border()

    def latitude_border(self):
        return self._g.latitude_border()

    def longitude_lines(self, first, end, border=None, progress=None):
        return self._g.longitude_lines(_count("first", first), _count("end", end), border,
                                       _progress(progress))

    def latitude_lines(self, first, end, border=None, progress=None):
        return self._g.latitude_lines(_count("first", first), _count("end", end), border,
                                      _progress(progress))

    def combine_rows(self, first, end, longitude, latitude):
        return self._g.combine_rows(_count("first", first), _count("end", end), longitude,
                                    latitude)
