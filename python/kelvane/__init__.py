"""kelvane: contour lines to a regular latitude/longitude grid, from numpy.

    import kelvane
    lines, values = kelvane.read_dataset("hills")       # hills.bin, .hdr, .atr
    g = kelvane.grid(lines, values, 50, -120, 0.5, 0.25, 11, 9)
    g.values        # float32 (rows, cols); g.nodata where a node has no value

The grid is the one the kelvane program writes to <out>.d32 for the same data
set and settings, byte for byte: row r at latitude north - r * dlat, column c
at longitude west + c * dlon.

Contour lines are a sequence of arrays of shape (n, 2), each point a latitude
and a longitude in degrees (float32): (lat, lon), not the (x, y) = (lon, lat)
of shapely and geopandas; values are one integer contour value per line.
Nodes lie at north - r * dlat, west + c * dlon by default (exact_positions);
where the program would warn on standard error, kelvane warns with a
KelvaneWarning.

Errors: every failure of the library is a kelvane.Error whose message is the
program's and whose attribute `text` is the program's output for it (`note`:
the further line the program prints on standard error, "" for none); its
subclass tells the kind, and each also derives from the built-in exception
that fits it:
    SettingsError          ValueError    arguments that cannot make a grid
    InputOpenError         OSError       a file of the data set did not open
    OutputError            OSError       a file could not be written
    ResourcesError         MemoryError   the system refused memory or threads
    DataSetError, TooManyCrossingsError, SplineError, BorderError,
    BusyError, DisplayError
                           RuntimeError  faults of the data and the run
    Cancelled              RuntimeError  the progress callable returned False
(InputOpenError, OutputError and ResourcesError are RuntimeErrors too, as
before.) Ctrl-C raises KeyboardInterrupt. A stopped run leaves nothing behind.

File names may be str, bytes or os.PathLike (encoded as os.fsencode does); a
name holding a NUL is a SettingsError.

The computation runs without the GIL, so other Python threads go on, and any
number of threads may grid at once. It is held in memory when its two passes
(16 bytes per node) fit KELVANE_MEMORY_BUDGET bytes (by default half of the
machine's memory), and otherwise goes through work files in a private
directory under $TMPDIR that is always removed.
"""

import enum
import numbers
import warnings

import numpy as np

from . import _kelvane
from ._kelvane import (BorderError, BusyError, Cancelled, DataSetError, DisplayError, Error,
                       InputOpenError, OutputError, ResourcesError, SettingsError, SplineError,
                       TooManyCrossingsError)

__version__ = _kelvane.__version__
__all__ = ["Stage", "grid", "relax_halo", "read_dataset", "write_dataset", "GridResult",
           "Gridding", "NODATA",
           "add_rows", "geotransform", "image_label", "grid_label", "vrt_sidecar", "run_report",
           "relaxation_report",
           "parse_command_line", "CommandLine", "KelvaneWarning", "Error",
           "SettingsError", "InputOpenError", "OutputError", "ResourcesError", "DataSetError",
           "TooManyCrossingsError", "SplineError", "BorderError", "BusyError", "DisplayError",
           "Cancelled", "raster_format_refusal", "contours_to_dem", "Dem"]

NODATA = float(_kelvane.NODATA)


class KelvaneWarning(UserWarning):
    """Where the program warns on standard error: stepped positions that
    drift from where the geotransform puts the nodes, a grid without any
    value, and (parse_command_line(..., warn=True)) words the command line
    passes over."""


def _warn_drift(spec, stacklevel):
    north, west, dlat, dlon, rows, cols, _, _, _, exact_positions = spec[:10]
    lines = _kelvane.drift_warnings(north, west, dlat, dlon, rows, cols, exact_positions)
    if lines:
        warnings.warn("\n".join(lines), KelvaneWarning, stacklevel=stacklevel + 1)


def _box(points):
    """The (latitude, longitude) box of the points, None without points."""
    return (points.min(axis=0), points.max(axis=0)) if len(points) else None


def _warn_no_value(result, box, spec, stacklevel, planar=False):
    """The program's warning for a grid without any value, naming swapped
    axes when the points' box, read the other way round ((longitude,
    latitude), or (x, y) in a planar grid), would meet the grid and, read as
    given, does not."""
    text = _kelvane.no_value_warning(result["max_z"], result["min_z"])
    if not text:
        return
    north, west, dlat, dlon, rows, cols = spec[:6]
    if box is not None:
        south, east = north - (rows - 1) * dlat, west + (cols - 1) * dlon
        lat = (min(north, south), max(north, south))
        lon = (min(west, east), max(west, east))
        low, high = box

        def meets(a, b):
            return a[0] <= b[1] and b[0] <= a[1]

        as_given = meets((low[0], high[0]), lat) and meets((low[1], high[1]), lon)
        swapped = meets((low[1], high[1]), lat) and meets((low[0], high[0]), lon)
        if swapped and not as_given and planar:
            text += (" The lines' points look like (x, y): a planar grid takes (y, x) "
                     "offsets, northing first, while shapely and geopandas give (x, y); swap "
                     "the columns (line[:, ::-1]).")
        elif swapped and not as_given:
            text += (" The lines' points look like (longitude, latitude): kelvane takes "
                     "(latitude, longitude) pairs, while shapely and geopandas give (x, y) = "
                     "(longitude, latitude); swap the columns (line[:, ::-1]).")
    warnings.warn(text, KelvaneWarning, stacklevel=stacklevel + 1)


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
        raise SettingsError(f"{name} must be a whole number, not {value!r}")
    if isinstance(value, numbers.Real) and not isinstance(value, numbers.Integral):
        if value != value or value in (float("inf"), float("-inf")) or value != int(value):
            raise SettingsError(f"{name} must be a whole number, not {value!r}")
    n = int(value)
    if not -2**31 <= n < 2**31:
        raise SettingsError(f"{name} = {n} is beyond the range of a 32-bit count")
    return n


def _number(name, value):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise SettingsError(f"{name} must be a number, not {value!r}")
    return float(value)


def _threads(threads):
    if threads is None:
        return 0
    n = _count("threads", threads)
    if n < 1:
        raise SettingsError(f"threads must be at least 1, not {n}")
    return n


def _max_crossings(max_crossings):
    if max_crossings is None:
        return 0
    n = _count("max_crossings", max_crossings)
    if n < 0:
        raise SettingsError(f"max_crossings must be a count of crossings or None, not {n}")
    return n


class Stage(str, enum.Enum):
    """The stage a progress function is called in. A str, so that a stage
    still compares equal to its name ("border", "longitude lines",
    "latitude lines", "combining")."""

    BORDER = "border"
    LONGITUDE_LINES = "longitude lines"
    LATITUDE_LINES = "latitude lines"
    COMBINING = "combining"

    def __str__(self):
        return self.value


def _progress(progress):
    if progress is None:
        return None
    if not callable(progress):
        raise SettingsError(f"progress must be callable (fraction, stage), not {progress!r}")
    return lambda fraction, stage: progress(fraction, Stage(stage))


def _contour_arrays(lines, values):
    """The lines and values as the extension takes them: all points in one
    float32 (n, 2) array, the start of every line in it, int32 values."""
    if isinstance(lines, np.ndarray) and lines.dtype != object:
        raise SettingsError("lines is a sequence of arrays of shape (n, 2), one per line")
    lines = list(lines)
    values = np.asarray(values)
    if values.ndim != 1 or len(values) != len(lines):
        raise SettingsError(f"values holds {values.size} contour values for {len(lines)} lines")
    if len(values) and values.dtype.kind not in "iuf":
        raise SettingsError(f"contour values must be whole numbers, not {values.dtype}")
    if values.dtype.kind == "f" and not np.all(np.isfinite(values) & (values == np.round(values))):
        raise SettingsError("contour values must be whole numbers")
    if len(values) and (values.min() < -2**31 or values.max() >= 2**31):
        raise SettingsError("contour values must fit in 32 bits")
    arrays = []
    for k, line in enumerate(lines):
        a = np.asarray(line, dtype=np.float32)
        if a.size == 0:
            a = a.reshape(0, 2)
        if a.ndim != 2 or a.shape[1] != 2:
            raise SettingsError(f"line {k} has shape {a.shape}; a line is an array of shape "
                                "(n, 2) of latitude, longitude")
        arrays.append(a)
    starts = np.zeros(len(arrays) + 1, dtype=np.int64)
    np.cumsum([len(a) for a in arrays], out=starts[1:])
    points = np.concatenate(arrays) if arrays else np.empty((0, 2), dtype=np.float32)
    return np.ascontiguousarray(points, dtype=np.float32), starts, values.astype(np.int32)


# The relaxation's steps for relax=True, as the program's "/r" alone.
RELAX_STEPS = 200


def _relax(relax):
    """relax= as the relaxation's steps: False, None or 0 for none, True for
    RELAX_STEPS, else a count."""
    if relax is None or relax is False:
        return 0
    if relax is True:
        return RELAX_STEPS
    n = _count("relax", relax)
    if n < 0:
        raise SettingsError(f"relax must be True, False or a count of steps, not {n}")
    return n


def relax_halo(relax):
    """The rows of halo on each side of a block of rows that a relaxation
    (relax= as kelvane.grid takes it) needs for Gridding.relax_rows to give
    the whole run's values: 2 * steps + 2, 0 without relax."""
    return _kelvane.relax_halo(_relax(relax))


def _grid_arguments(north, west, dlat, dlon, rows, cols, flex, border, clamp, exact_positions,
                    threads, max_crossings=None, relax=0, flexibility_warned=False):
    return (_number("north", north), _number("west", west), _number("dlat", dlat),
            _number("dlon", dlon), _count("rows", rows), _count("cols", cols),
            _number("flex", flex), bool(border), bool(clamp), bool(exact_positions),
            _threads(threads), _max_crossings(max_crossings), _relax(relax),
            bool(flexibility_warned))


def grid(lines, values, north, west, dlat, dlon, rows, cols, flex=0.5, border=False, clamp=True,
         exact_positions=True, threads=None, progress=None, max_crossings=None, relax=False,
         planar=False, flexibility_warned=False):
    """Grids contour lines into rows x cols nodes from (north, west), spaced
    dlat southward and dlon eastward (degrees), and returns a GridResult.

    lines            a sequence of (n, 2) arrays of (latitude, longitude)
                     points, one per line: (lat, lon), not the (x, y) =
                     (lon, lat) of shapely and geopandas
    values           the lines' contour values, whole numbers

    flex             spline flexibility, 0 (straight) to 1 (full cubic spline)
    border           spline border: splines along the four edges give every
                     grid line an entry at each end (the program's /b)
    clamp            hold spline values within the isopleth limits (/v)
    exact_positions  nodes at north - r*dlat, west + c*dlon, where the
                     geotransform puts them (the program's /g); False steps
                     them as the program does without /g, and warns
                     (KelvaneWarning) when they drift
    threads          worker threads (default and at most: the machine's cores)
    max_crossings    crossings of one grid line with the contours at which the
                     run stops with RuntimeError "Too many hits" (the
                     program's limit is 5000); None or 0: no limit
    relax            remove the passes' streaks by a bounded relaxation that
                     keeps every node within its contour band (the program's
                     /r): True for 200 steps, or a count of steps
    progress         progress(fraction, stage) -> False to stop, called on
                     this thread when a stage starts and then about every
                     hundredth or tenth of a second; stage is "border",
                     "longitude lines", "latitude lines" or "combining"

    planar           the points and the grid are metric offsets in a projected
                     CRS, (y, x) from the grid's origin, north up: distances
                     along rows are not weighed by the cosine of the latitude
                     and no pole applies (contours_to_dem grids this way)
    flexibility_warned
                     the program's reading of its command line
                     (parse_command_line's spec): a flexibility outside 0 to
                     1, of which it warned, is used as given; otherwise such
                     a flexibility is a SettingsError

    A grid in which no node gets a value warns (KelvaneWarning), naming
    swapped axes when the points look like (longitude, latitude).
    """
    points, starts, values = _contour_arrays(lines, values)
    spec = _grid_arguments(north, west, dlat, dlon, rows, cols, flex, border, clamp,
                           exact_positions, threads, max_crossings, relax, flexibility_warned)
    fields = _kelvane.grid(points, starts, values, *spec, _progress(progress), bool(planar))
    _warn_drift(spec, 2)
    _warn_no_value(fields, _box(points), spec, 2, planar)
    return GridResult(fields)


def read_dataset(name):
    """Reads the data set name.bin, name.hdr and name.atr (name: str, bytes
    or os.PathLike): returns (lines, values), a list of float32 (n, 2) arrays
    of (latitude, longitude) and an int32 array. The values are the contour
    values as stored: a data set that kelprep made from decimal elevations
    holds them times 10**rules.data_set_decimals(name), and so does a grid
    made of them (rules.to_elevation_units gives the elevations back)."""
    return _kelvane.read_dataset(name)


def write_dataset(name, lines, values):
    """Writes lines and values as the data set name.bin, name.hdr and
    name.atr, all three or none. A name that names a directory ("", "d/",
    an existing directory) raises SettingsError."""
    points, starts, values = _contour_arrays(lines, values)
    _kelvane.write_dataset(name, points, starts, values)


class CommandLine:
    """The kelvane program's command line, read as the program reads it
    (kelvane.parse_command_line).

    input_name, output_name  the data set's and the grid's base names
    spec                     the grid as a dict of north, west, dlat, dlon,
                             rows, cols, flex, border, clamp,
                             exact_positions, relax and flexibility_warned
                             (a flexibility outside 0 to 1 that the
                             program warns of and grids with), ready for
                             kelvane.grid(lines, values, **spec): the numbers
                             converted as the program converts its words,
                             border from /b, clamp False with /v OFF,
                             exact_positions from /g (the program steps its
                             positions without it)
    save_picture             /p
    acknowledgements         the program's standard output for the switches
                             ("Spline Border = ON\n", ...), printed before
                             the data set is opened
    summary                  the settings summary, printed once it is open
    warnings                 the program's warning lines on standard error
                             without "kelvane: " and without a line feed:
                             the words passed over, then (when the run can
                             go on) the drift of stepped positions
    problems                 the refusals the program would make before any
                             work, in its order (it shows the first); empty
                             when the run can go on
    """

    __slots__ = ("input_name", "output_name", "spec", "save_picture", "acknowledgements",
                 "summary", "warnings", "problems")

    def __init__(self, fields):
        for name in self.__slots__[:-2]:
            setattr(self, name, fields[name])
        self.warnings = fields["argument_warnings"] + fields["drift_warnings"]
        self.problems = fields["problems"]

    def __repr__(self):
        return (f"<kelvane.CommandLine {self.input_name!r} -> {self.output_name!r}, "
                f"{len(self.warnings)} warnings, {len(self.problems)} problems>")


def parse_command_line(args, *, warn=False):
    """Reads the kelvane program's arguments (after the program's name: in
    out lat lon dlat dlon nlat nlon flex [switches]; str, bytes or
    os.PathLike) as the program reads them, and returns a CommandLine.
    With warn=True its warnings are also issued as KelvaneWarning (the
    program prints them on standard error; a front end that does the same
    leaves warn False). Fewer than nine arguments raise SettingsError (a
    ValueError) whose attribute `text` is the program's usage text."""
    c = CommandLine(_kelvane.parse_command_line(args))
    if warn:
        for line in c.warnings:
            warnings.warn(line, KelvaneWarning, stacklevel=2)
    return c


def geotransform(north, west, dlat, dlon, rows, cols):
    """GDAL's geotransform of the grid (its settings as kelvane.grid takes
    them), nodes as pixel centres, from the float32 corner and spacings the
    run uses: GridResult.geotransform without the run. SettingsError for
    settings that cannot make a grid."""
    return _kelvane.geotransform(_number("north", north), _number("west", west),
                                 _number("dlat", dlat), _number("dlon", dlon),
                                 _count("rows", rows), _count("cols", cols))


def image_label(north, west, dlat, dlon, rows, cols, flex, *, flexibility_warned=False):
    """The program's label temp.lbl of the image of a grid (its settings as
    kelvane.grid takes them); SettingsError for settings that cannot make a
    grid."""
    return _kelvane.image_label(north, west, dlat, dlon, rows, cols, flex,
                                bool(flexibility_warned))


def grid_label(north, west, dlat, dlon, rows, cols, flex, input_name, output_name, max_z, min_z,
               *, flexibility_warned=False):
    """The program's label <output_name>.lbs of a grid written in parts, with
    the grid's range (max_z, min_z: GridResult's, or add_rows over all rows)."""
    return _kelvane.grid_label(north, west, dlat, dlon, rows, cols, flex, input_name, output_name,
                               max_z, min_z, bool(flexibility_warned))


def vrt_sidecar(north, west, dlat, dlon, rows, cols, flex, output_name, decimals=0, *,
                flexibility_warned=False):
    """The program's GDAL virtual raster <output_name>.vrt of a grid; with
    the decimals of a data set of decimal elevations (rules.data_set_decimals)
    it carries their scale, so GDAL reads the grid in the elevations' units."""
    return _kelvane.vrt_sidecar(north, west, dlat, dlon, rows, cols, flex, output_name,
                                _count("decimals", decimals), bool(flexibility_warned))


def relaxation_report(steps):
    """The line the program prints after the run report when it relaxed the
    grid in steps steps; "" for none."""
    return _kelvane.relaxation_report(_count("steps", steps))


def run_report(longitude_violations, latitude_violations, nodes_without_value):
    """The program's run report on standard output for these counts."""
    return _kelvane.run_report(longitude_violations, latitude_violations, nodes_without_value)


def add_rows(total, next):
    """Puts together the counts (nodes_without_value, max_z, min_z) of two
    consecutive blocks of rows from Gridding.combine_rows, in row order."""
    return _kelvane.add_rows(tuple(total), tuple(next))


def raster_format_refusal(driver, metadata):
    """Why the GDAL raster format cannot hold the grid's float32 elevations,
    naming it and formats that can; "" when it can. driver is the driver's
    short name and metadata its metadata (gdal.GetDriverByName(name)
    .GetMetadata()): DCAP_CREATE, DCAP_CREATECOPY and DMD_CREATIONDATATYPES
    are read from it."""
    return _kelvane.raster_format_refusal(
        str(driver), *(str(metadata.get(key) or "")
                       for key in ("DCAP_CREATE", "DCAP_CREATECOPY", "DMD_CREATIONDATATYPES")))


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
    samples are float32 (z, distance) pairs; the violations add up. The
    arguments are kelvane.grid's.
    """

    def __init__(self, lines, values, north, west, dlat, dlon, rows, cols, flex=0.5,
                 border=False, clamp=True, exact_positions=True, threads=None,
                 max_crossings=None, relax=False, flexibility_warned=False):
        points, starts, values = _contour_arrays(lines, values)
        self._spec = _grid_arguments(north, west, dlat, dlon, rows, cols, flex, border, clamp,
                                     exact_positions, threads, max_crossings, relax,
                                     flexibility_warned)
        self._g = _kelvane.Gridding(points, starts, values, *self._spec)
        self._box = _box(points)
        _warn_drift(self._spec, 2)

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
        fields = self._g.run(_progress(progress))
        _warn_no_value(fields, self._box, self._spec, 2)
        return GridResult(fields)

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

    @property
    def relax_halo(self):
        """Rows of halo on each side of a block that relax_rows needs to give
        the whole run's values (0 without relax)."""
        return self._g.relax_halo

    def relax_rows(self, window_first, window_end, combined, first, end,
                   longitude_border=None, latitude_border=None):
        """Relaxes the combined rows window_first .. window_end - 1 (values
        from combine_rows) and returns (values, image, counts) of rows first
        .. end - 1 within them: the whole run's, when the window reaches
        relax_halo rows beyond them or the grid's edge."""
        return self._g.relax_rows(_count("window_first", window_first),
                                  _count("window_end", window_end),
                                  np.ascontiguousarray(combined, dtype=np.float32),
                                  _count("first", first), _count("end", end),
                                  longitude_border, latitude_border)


from .dem import Dem, contours_to_dem  # noqa: E402  (it grids through grid above)
