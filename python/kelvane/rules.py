"""The rules around the grid that every front end shares, from the library.

    from kelvane import rules
    scale = rules.elevation_scale([85.3, 100.0])       # decimals 1, factor 10
    values = [rules.contour_value(z, scale.factor) for z in (85.3, 100.0)]
    g = rules.place_grid((5.7, 49.4, 6.5, 50.2), res=0.002)
    kelvane.grid(lines, values, g.north, g.west, g.dlat, g.dlon, g.rows, g.cols,
                 exact_positions=True)
    rules.to_elevation_units(result.values, scale.decimals)   # in the layer's units
    g.geotransform                                    # the raster's, exactly as asked

- Decimal elevations: contour values are 32-bit integers, so an elevation
  with decimals is stored times the smallest power of ten, up to
  10^MAX_ELEVATION_DECIMALS, that keeps every elevation exact; no scaled value
  may pass MAX_SCALED_ELEVATION (2^24, where float32 loses whole numbers). The
  grid is divided by the factor again (to_elevation_units); a data set records
  it in <base>.zscale (zscale_text).
- Grid placement as gdalwarp places it: an extent (the cells' outer edges,
  (west, south, east, north)) with a resolution (-tr), a shape (-ts), or
  neither (1/100 of the longer side to three significant digits), and tap
  (-tap); or a raster's own grid (place_raster_grid). The geotransform stays
  the float64 one asked for; north, west, dlat, dlon are the float32 nodes the
  engine takes.
- Lines: at most MAX_LINE_POINTS points (split_long_line), cut at the
  antimeridian (split_at_antimeridian); a grid cannot span it
  (antimeridian_refusal, check_extent_longitudes).
- The spline border needs BORDER_CROSSINGS_NEEDED crossings on every edge
  (fit_border).
- A fill on request gives values to every hole inside the data and, beyond
  it up to the grid's edge, to every node within FILL_DISTANCE cells of a
  value: plan_node_fill, GDAL's FillNodata with the plan's search_distance
  and no smoothing, then keep_planned_fill.

A rule's refusal is a kelvane.SettingsError (a ValueError) with its message.
"""

import numpy as np

from . import _kelvane

_rules = _kelvane.rules

MAX_LINE_POINTS = _rules.MAX_LINE_POINTS
MAX_DATA_SET_LINES = _rules.MAX_DATA_SET_LINES
MAX_ELEVATION_DECIMALS = _rules.MAX_ELEVATION_DECIMALS
MAX_SCALED_ELEVATION = _rules.MAX_SCALED_ELEVATION
MAX_GRID_LINES = _rules.MAX_GRID_LINES
BORDER_CROSSINGS_NEEDED = _rules.BORDER_CROSSINGS_NEEDED
FILL_DISTANCE = _rules.FILL_DISTANCE

__all__ = ["ElevationScale", "PlacedGrid", "elevation_scale", "contour_value", "parse_number",
           "to_elevation_units", "zscale_text", "data_set_decimals", "split_at_antimeridian",
           "longitude_seam", "split_long_line", "antimeridian_refusal", "check_extent_longitudes",
           "place_grid", "place_raster_grid", "fit_border", "NodeFill", "plan_node_fill",
           "keep_planned_fill"]


class ElevationScale:
    """The scale of a set of elevations.

    decimals    contour values are the elevations times 10^decimals
    factor      10^decimals
    limited     some elevation has more decimals than are kept
    by_float32  with limited: the 2^24 bound stopped it, not the most decimals
    max_error   with limited: the largest rounding, in the elevations' units
    worst       with limited: the index of that elevation
    """

    __slots__ = ("decimals", "factor", "limited", "by_float32", "max_error", "worst")

    def __init__(self, fields):
        for name, value in fields.items():
            setattr(self, name, value)
        self.factor = int(10**self.decimals)

    def __repr__(self):
        return f"<kelvane.rules.ElevationScale times {self.factor}>"


def elevation_scale(elevations):
    """The fewest decimals, 0 to MAX_ELEVATION_DECIMALS, that keep every
    finite elevation exact within MAX_SCALED_ELEVATION. Elevations that are
    not finite are passed over here (contour_value refuses them)."""
    return ElevationScale(_rules.elevation_scale([float(v) for v in elevations]))


def contour_value(elevation, factor):
    """The contour value of an elevation: elevation x factor rounded, halves
    away from zero. Raises ValueError with the reason ("is not a finite
    number", ...) when it cannot be one."""
    return _rules.contour_value(float(elevation), float(factor))


def parse_number(text):
    """A whole string read as a number (blanks around it allowed), or None."""
    return _rules.parse_number(str(text))


def to_elevation_units(values, decimals):
    """The grid of contour values in the elevations' units, float32: every
    value but NODATA divided by 10^decimals; a value that would become NODATA
    moves one float32 step towards zero."""
    return _rules.to_elevation_units(np.asarray(values, dtype=np.float32), int(decimals))


def zscale_text(decimals):
    """The text of <base>.zscale for 10^decimals ("" for 0)."""
    return _rules.zscale_text(int(decimals))


def data_set_decimals(base):
    """The decimals that <base>.zscale records, 0 without one (base: str,
    bytes or os.PathLike)."""
    return _rules.data_set_decimals(base)


def split_at_antimeridian(lonlat, seam=180.0):
    """The pieces of a line of (longitude, latitude) points within -180 to
    180, cut where it crosses the antimeridian, as float32 (n, 2) arrays of
    (latitude, longitude). For a grid beyond -180 to 180, seam is
    longitude_seam's: the pieces are cut there instead and lie within seam -
    360 to seam."""
    return _rules.split_at_antimeridian(np.asarray(lonlat, dtype=np.float64), float(seam))


def longitude_seam(lon_min, lon_max):
    """Where the frame of longitudes of a grid from lon_min to lon_max wraps:
    180 within -180 to 180, else the longitude opposite its middle."""
    return _rules.longitude_seam(float(lon_min), float(lon_max))


def split_long_line(points, max_points=MAX_LINE_POINTS):
    """The pieces of a line of (latitude, longitude) points of at most
    max_points points, sharing their joining points."""
    return _rules.split_long_line(np.asarray(points, dtype=np.float32), int(max_points))


def _flat(lines):
    arrays = [np.asarray(a, dtype=np.float32).reshape(-1, 2) for a in lines]
    starts = np.zeros(len(arrays) + 1, dtype=np.int64)
    np.cumsum([len(a) for a in arrays], out=starts[1:])
    points = np.concatenate(arrays) if arrays else np.empty((0, 2), dtype=np.float32)
    return np.ascontiguousarray(points), starts


def antimeridian_refusal(lines, option):
    """None when the lines, (latitude, longitude) arrays, fit one grid;
    otherwise the message that refuses a grid across the antimeridian and
    suggests the extent of each side, given as option ("-te", or a
    parameter's name such as "EXTENT")."""
    points, starts = _flat(lines)
    sides = _rules.antimeridian_sides(points, starts)
    return None if sides is None else _rules.both_sides_message(sides[0], sides[1], option)


def check_extent_longitudes(bounds, program):
    """Raises ValueError when the extent (west, south, east, north) lies
    beyond longitude -180 to 180; program names who does not wrap them."""
    _rules.check_extent_longitudes(tuple(float(v) for v in bounds), str(program))


class PlacedGrid:
    """A grid placed by the rules.

    geotransform      GDAL's, the float64 one asked for: the cells' outer edges
    rows, cols        the grid's size
    north, west       the float32 upper-left node the engine takes
    dlat, dlon        its float32 spacings
    exact_positions   the stepped float32 positions would drift: grid with
                      exact positions
    snapped           the grid was snapped to binary fractions
    bounds            (west, south, east, north) of the cells' outer edges
    """

    __slots__ = ("_d", "geotransform", "rows", "cols", "north", "west", "dlat", "dlon",
                 "exact_positions", "snapped", "bounds")

    def __init__(self, d):
        self._d = d
        left, top, dlon, dlat, nlon, nlat = d["raster"]
        self.geotransform = (left, dlon, 0.0, top, 0.0, -dlat)
        self.north, self.west, self.dlat, self.dlon, self.rows, self.cols = d["kelvane"]
        self.exact_positions = d["exact_positions"]
        self.snapped = d["snapped"]
        self.bounds = (left, top - nlat * dlat, left + nlon * dlon, top)

    def __repr__(self):
        return (f"{self.rows} rows x {self.cols} columns from {self.north:.9g} N "
                f"{self.west:.9g} E by {self.dlat:.9g} x {self.dlon:.9g} degrees")


def _pair(name, value):
    if np.ndim(value) == 0:
        return float(value), float(value)
    a, b = value
    return float(a), float(b)


def place_grid(bounds, res=None, shape=None, tap=False, snap=False, planar=False):
    """The grid over bounds (west, south, east, north): cells of res degrees
    (a number or (x, y)), or shape = (rows, cols) cells, or neither (1/100 of
    the longer side to three significant digits); tap aligns the edges to
    multiples of res. planar: bounds and res are in a projected CRS's units
    (only the geotransform, rows and cols then apply). Raises ValueError with
    the reason."""
    sizing, dlon, dlat, nlon, nlat = "automatic", 0.0, 0.0, 0, 0
    if res is not None and shape is not None:
        raise ValueError("give res or shape, not both")
    if res is not None:
        sizing = "spacing"
        dlon, dlat = _pair("res", res)
    elif shape is not None:
        sizing = "node_count"
        nlat, nlon = (int(v) for v in shape)
    return PlacedGrid(_rules.compose_grid(tuple(float(v) for v in bounds), sizing, dlon, dlat,
                                          nlon, nlat, bool(tap), bool(snap), bool(planar)))


def place_raster_grid(geotransform, cols, rows, snap=False):
    """A north-up raster's own grid (GDAL geotransform, size) placed for the
    engine."""
    left, dlon, _, top, _, dy = (float(v) for v in geotransform)
    return PlacedGrid(_rules.place_grid((left, top, dlon, -dy, int(cols), int(rows)), bool(snap)))


def fit_border(lines, grid, may_inset, option, remedy, planar=False):
    """Checks that every edge of the grid crosses BORDER_CROSSINGS_NEEDED of
    the lines ((latitude, longitude) arrays); with may_inset a side that does
    not moves inwards to the first row or column that does. Returns (grid,
    inset report line or ""); raises ValueError that begins with option (how
    the border was asked for), names the edge and ends with remedy. With
    planar the lines and the grid's engine nodes are offsets from the grid's
    north-west node in a projected CRS, and the message names rows and
    columns by the y and x of their nodes in the grid's geotransform."""
    points, starts = _flat(lines)
    d, _, report = _rules.fit_border(points, starts, grid._d, bool(may_inset), str(option),
                                     str(remedy), bool(planar))
    return PlacedGrid(d), report


class NodeFill:
    """Which nodes of a grid a fill gives values.

    kind            uint8 (rows, cols): 0 has a value, 1 in a hole inside the
                    data, 2 beyond it within FILL_DISTANCE cells of a value,
                    3 beyond it and farther (stays without value)
    inside, beyond, out_of_reach
                    the nodes of kinds 1, 2 and 3
    widest_hole     the most rows or columns that one hole spans
    search_distance GDAL's FillNodata maxSearchDist that reaches every node
                    to be filled (0 when none is)
    """

    __slots__ = ("kind", "inside", "beyond", "out_of_reach", "widest_hole", "search_distance")

    def __init__(self, fields):
        (self.kind, self.inside, self.beyond, self.out_of_reach, self.widest_hole,
         self.search_distance) = fields

    def __bool__(self):
        return self.inside + self.beyond > 0

    def __repr__(self):
        return (f"<kelvane.rules.NodeFill {self.inside} inside, {self.beyond} beyond, "
                f"{self.out_of_reach} out of reach>")


def plan_node_fill(values, nodata):
    """The fill's plan of a grid (rows, cols) where nodata marks a node
    without value."""
    return NodeFill(_rules.plan_node_fill(np.asarray(values, dtype=np.float32), float(nodata)))


def keep_planned_fill(plan, filled, nodata):
    """GDAL's fill of the planned grid (filled, as FillNodata left it) with
    the nodes out of reach without value again. Returns (values, inside,
    beyond, without_value): the nodes filled inside the data and beyond it,
    and those still without value."""
    values, inside, beyond, left = _rules.keep_planned_fill(
        plan.kind, np.asarray(filled, dtype=np.float32), float(nodata))
    return values, inside, beyond, left
