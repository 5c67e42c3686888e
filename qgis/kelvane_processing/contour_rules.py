"""How contour lines become kelvane's input, and where the grid's nodes lie.

The same few rules as kelprep's, in Python: kelprep's C++ is not reachable from
QGIS, and the rules are short. Nothing here imports QGIS, so the rules can be
tested on their own.

- A data set line holds at most 32767 points: longer lines are split into
  pieces that share their joining points (kelprep's line_split).
- Contour values are 32-bit integers: an elevation becomes value x factor,
  rounded to the nearest integer, halves away from zero, and must not become
  -9999, the value of a node without data (kelprep's elevation). The factor
  is the smallest power of ten, up to 10^MAX_ELEVATION_DECIMALS, that keeps
  every elevation of the layer exact; the grid is divided by it again, so the
  raster is in the layer's own units.
- Without a pixel size the spacing is the same in both directions, 1/100 of
  the extent's longer side to three significant digits (kelprep's default).
- The grid follows GDAL's conventions: the extent is the outer edge of the
  cells, the nodes sit at the cell centres, and a pixel size gives as many
  cells as fit, rounded to the nearest whole number as gdalwarp rounds them.
"""

import math

import numpy as np

# Points in one data set line: its count is a 16-bit integer.
MAX_LINE_POINTS = 32767

# The value of a node without data in kelvane's grid and in the raster.
NODATA = -9999.0

# The most decimal places of elevation kept: factors 1, 10, 100, 1000.
MAX_ELEVATION_DECIMALS = 3

_INT32_MIN = -(2**31)
_INT32_MAX = 2**31 - 1


def split_long_line(points, max_points=MAX_LINE_POINTS):
    """The pieces of a line of points (an array of n rows): the line itself
    when it has at most max_points points, else consecutive pieces of at most
    max_points points, each beginning at the last point of the one before, so
    that every segment is in exactly one piece. max_points is at least 2."""
    n = len(points)
    if n <= max_points:
        return [points]
    pieces = []
    first = 0
    while first + 1 < n:
        last = min(n - 1, first + max_points - 1)
        pieces.append(points[first:last + 1])
        first += max_points - 1
    return pieces


def round_half_away(x):
    """x rounded to the nearest integer, halves away from zero (C's round)."""
    whole = math.floor(abs(x))
    if abs(x) - whole >= 0.5:
        whole += 1
    return math.copysign(whole, x)


def elevation_factor(elevations):
    """The power of ten that the elevations are multiplied by before they are
    rounded to contour values, and the largest rounding error that this
    leaves, in the elevations' units (0 when every elevation is kept).

    An elevation is kept at a factor when the rounded value, divided by the
    factor, comes back to it within the precision of a float32 of it:
    kelvane's grid holds float32 values, so finer digits could not show, and
    a decimal that was stored as a float32 (2.3 as 2.29999995) is still read
    as the decimal it was. The first of 1, 10, ..., 10^MAX_ELEVATION_DECIMALS
    that keeps every elevation is taken; when none does, the last one."""
    values = {float(v) for v in elevations}
    factor = 1
    for decimals in range(MAX_ELEVATION_DECIMALS + 1):
        factor = 10**decimals
        errors = [(abs(round_half_away(v * factor) / factor - v), abs(v)) for v in values]
        if all(error <= size * 2.0**-24 for error, size in errors):
            return factor, 0.0
    return factor, max(error for error, _ in errors)


def elevation_attribute(elevation, factor):
    """The contour value of an elevation: elevation x factor rounded, halves
    away from zero. Raises ValueError saying why when the result is not
    finite, lies outside int32, or is -9999, the value of a node without
    data."""
    scaled = float(elevation) * factor
    if not math.isfinite(scaled):
        raise ValueError("is not a finite number")
    rounded = round_half_away(scaled)
    if rounded < _INT32_MIN or rounded > _INT32_MAX:
        raise ValueError("lies outside the 32-bit integer range of the contour values")
    if rounded == NODATA:
        raise ValueError("becomes -9999, the value that marks a node without data")
    return int(rounded)


def to_elevation_units(values, factor):
    """The grid of contour values in the elevations' own units: every value
    but NODATA divided by the factor, as float32. A value that the division
    would make exactly NODATA is moved by one float32 step towards zero so
    that it keeps a value."""
    values = np.asarray(values, dtype=np.float32)
    if factor == 1:
        return values
    missing = values == np.float32(NODATA)
    out = (values.astype(np.float64) / factor).astype(np.float32)
    collides = ~missing & (out == np.float32(NODATA))
    out[collides] = np.nextafter(out[collides], np.float32(0))
    out[missing] = np.float32(NODATA)
    return out


class Extent:
    """A longitude/latitude box in degrees: the outer edges of the grid's
    cells."""

    def __init__(self, west, south, east, north):
        self.west, self.south, self.east, self.north = (
            float(west), float(south), float(east), float(north))

    def __repr__(self):
        return f"{self.west:.9g} {self.south:.9g} {self.east:.9g} {self.north:.9g}"

    def intersects(self, other):
        return (self.west <= other.east and other.west <= self.east
                and self.south <= other.north and other.south <= self.north)


def default_pixel_size(extent):
    """kelprep's spacing without -tr or -ts: 1/100 of the longer side of the
    extent, whose bounds are taken as float32 as kelvane holds them, to three
    significant digits. Raises ValueError when the extent is a single
    point."""
    f32 = lambda v: float(np.float32(v))
    side = max(f32(extent.north) - f32(extent.south), f32(extent.east) - f32(extent.west)) / 100.0
    if not side > 0.0:
        raise ValueError("the extent is a single point; give an extent or a pixel size")
    unit = 10.0**(math.floor(math.log10(side)) - 2)
    return round_half_away(side / unit) * unit


class GridGeometry:
    """The nodes of a grid: the north-west node, the spacings southwards and
    eastwards, the rows and columns."""

    def __init__(self, north, west, dlat, dlon, rows, cols):
        self.north, self.west, self.dlat, self.dlon = north, west, dlat, dlon
        self.rows, self.cols = rows, cols

    def __repr__(self):
        return (f"{self.rows} rows x {self.cols} columns from {self.north:.9g} N "
                f"{self.west:.9g} E by {self.dlat:.9g} x {self.dlon:.9g} degrees")


def _cells(length, size):
    # gdalwarp's count of cells of a given size over a length: the nearest
    # whole number, halves up.
    return int((length + size / 2.0) / size)


def grid_geometry(extent, pixel_size=0.0, rows=0, cols=0):
    """The grid over an extent, cells of pixel_size degrees (0: the default
    pixel size), or rows x cols cells when both are given. Nodes sit at the
    cell centres. Raises ValueError with the reason when the extent is not a
    box, the sizes do not fit, or a direction has fewer than two nodes."""
    e = extent
    if not all(math.isfinite(v) for v in (e.west, e.south, e.east, e.north)) or \
            e.west > e.east or e.south > e.north:
        raise ValueError(f"the extent {e!r} is not a box of west south east north")
    if e.south < -90.0 or e.north > 90.0:
        raise ValueError(f"the extent's latitudes {e.south:.9g} to {e.north:.9g} "
                         "lie outside -90 to 90")
    if (rows > 0) != (cols > 0):
        raise ValueError("give both the rows and the columns, or neither")
    if rows > 0:
        if not (e.east > e.west and e.north > e.south):
            raise ValueError("the extent has no width or height to divide into cells")
        dlat = (e.north - e.south) / rows
        dlon = (e.east - e.west) / cols
    else:
        size = pixel_size if pixel_size > 0.0 else default_pixel_size(e)
        dlat = dlon = size
        rows = _cells(e.north - e.south, size)
        cols = _cells(e.east - e.west, size)
    if rows < 2 or cols < 2:
        raise ValueError(f"the extent holds {rows} x {cols} cells of {dlat:.9g} x {dlon:.9g} "
                         "degrees; a grid needs at least 2 in each direction: "
                         "choose a smaller pixel size")
    return GridGeometry(e.north - dlat / 2.0, e.west + dlon / 2.0, dlat, dlon, rows, cols)
