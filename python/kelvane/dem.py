"""contours_to_dem: contour lines from any OGR source, a GeoDataFrame or
shapely lines, to an elevation grid in their own CRS, through GDAL/OGR.

    import kelvane
    dem = kelvane.contours_to_dem("contours.gpkg", zfield="elev", res=30)
    dem.write("dem.tif")

Coordinates are taken as the geometries give them, (x, y). A grid in a
projected CRS is made natively in it (offsets from the grid's north-west
node, no warp); a grid in a longitude/latitude CRS is made in its degrees.

Front ends that read lines themselves (the QGIS plugin) hand them, in the
grid's CRS, to prepare_grid, which contours_to_dem calls too:

    prepared = kelvane.dem.prepare_grid(lines, elevations, "EPSG:32632",
                                        bounds=(285000, 5502000, 295000, 5512000), res=90)
    dem = prepared.run(fill=True)
"""

import os
import warnings

import numpy as np

from . import rules
from ._kelvane import NODATA as _NODATA
from ._kelvane import SettingsError

__all__ = ["contours_to_dem", "Dem", "prepare_grid", "PreparedGrid", "Wording", "field_elevation"]


def _gdal():
    try:
        from osgeo import gdal, ogr, osr
    except ImportError as e:  # pragma: no cover - python3-gdal is a dependency
        raise ImportError("kelvane.contours_to_dem needs GDAL's Python bindings "
                          "(python3-gdal)") from e
    gdal.UseExceptions()
    ogr.UseExceptions()
    osr.UseExceptions()
    return gdal, ogr, osr


def _srs(crs):
    """An osr.SpatialReference of anything that names a CRS: WKT, "EPSG:n",
    a PROJ string, an EPSG code, or an object with to_wkt() (pyproj)."""
    _, _, osr = _gdal()
    if crs is None:
        return None
    if isinstance(crs, osr.SpatialReference):
        srs = crs.Clone()
    else:
        if hasattr(crs, "to_wkt"):
            crs = crs.to_wkt()
        elif isinstance(crs, int):
            crs = f"EPSG:{crs}"
        srs = osr.SpatialReference()
        srs.SetFromUserInput(str(crs))
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return srs


def field_elevation(value, zfield, label):
    """A feature's elevation from its field's value (None when the field is
    empty): a number, or text that reads as one (rules.parse_number);
    SettingsError naming the feature (label) and the field otherwise. The QGIS
    plugin takes its features' elevations through it too."""
    if value is None:
        raise SettingsError(f"{label} has no elevation: its field '{zfield}' is empty")
    if isinstance(value, str):
        number = rules.parse_number(value)
        if number is None:
            raise SettingsError(f"{label}: elevation '{value}' of field '{zfield}' is not a "
                                "number")
        return number
    return value


def _ogr_lines(source, layer, zfield, use_z):
    """(lines as (n, 3) float64 arrays of x, y, z; elevations; CRS; the
    feature of each line) of an OGR source."""
    _, ogr, _ = _gdal()
    ds = ogr.Open(os.fspath(source))
    lyr = ds.GetLayer(0 if layer is None else layer)
    if lyr is None:
        raise ValueError(f"no layer {layer!r} in {source!r}")
    lines, elevations, labels = [], [], []
    for feature in lyr:
        geometry = feature.GetGeometryRef()
        if geometry is None:
            continue
        label = f"feature FID {feature.GetFID()}"
        elevation = None if use_z else field_elevation(feature.GetField(zfield), zfield, label)
        parts = ([geometry.GetGeometryRef(i) for i in range(geometry.GetGeometryCount())]
                 if geometry.GetGeometryCount() > 0 else [geometry])
        for part in parts:
            points = np.array(part.GetPoints() or [], dtype=np.float64)
            if len(points) < 2:
                continue
            lines.append(points)
            elevations.append(points[0, 2] if use_z else elevation)
            labels.append(label)
    srs = lyr.GetSpatialRef()
    return lines, elevations, srs.Clone() if srs is not None else None, labels


def _shapely_lines(geometries, elevations, use_z):
    lines, out, labels = [], [], []
    for k, g in enumerate(geometries):
        if g is None or g.is_empty:
            continue
        parts = list(g.geoms) if g.geom_type == "MultiLineString" else [g]
        for part in parts:
            if part.geom_type != "LineString":
                continue
            points = np.asarray(part.coords, dtype=np.float64)
            if len(points) < 2:
                continue
            lines.append(points)
            out.append(points[0, 2] if use_z else elevations[k])
            labels.append(f"geometry {k}")
    return lines, out, labels


def _read(source, zfield, use_z, layer, values, crs):
    if zfield is None and not use_z and values is None:
        raise ValueError("give zfield, use_z=True or values for the lines' elevations")
    if hasattr(source, "geometry") and hasattr(source, "crs"):
        elevations = None if use_z else np.asarray(source[zfield], dtype=np.float64)
        lines, z, labels = _shapely_lines(list(source.geometry), elevations, use_z)
        return lines, z, _srs(crs if crs is not None else source.crs), labels
    if isinstance(source, (str, bytes, os.PathLike)):
        lines, z, srs, labels = _ogr_lines(source, layer, zfield, use_z)
        return lines, z, _srs(crs) if crs is not None else srs, labels
    geometries = list(source)
    elevations = None if use_z else list(values)
    lines, z, labels = _shapely_lines(geometries, elevations, use_z)
    return lines, z, _srs(crs), labels


class Dem:
    """An elevation grid.

    values      float32 (rows, cols), row 0 north; nodata where no value
    nodata      the value of a node without value
    transform   GDAL's geotransform (left, dx, 0, top, 0, -dy), float64
    crs         the CRS as WKT
    bounds      (west, south, east, north) of the cells' outer edges
    nodes_without_value, longitude_violations, latitude_violations, filled
                the run's counts
    min_z, max_z
                the grid's range before fill, in the layer's units (None
                when no node got a value)
    """

    def __init__(self, values, transform, crs, counts):
        self.values = values
        self.nodata = float(_NODATA)
        self.transform = tuple(float(v) for v in transform)
        self.crs = crs
        rows, cols = values.shape
        left, dx, _, top, _, dy = self.transform
        self.bounds = (left, top + rows * dy, left + cols * dx, top)
        for name, value in counts.items():
            setattr(self, name, value)

    def __repr__(self):
        rows, cols = self.values.shape
        return f"<kelvane.Dem {rows} x {cols} nodes, cells of {self.transform[1]:.10g}>"

    def dataset(self):
        """The grid as a GDAL data set in memory (driver MEM), float32 with
        its geotransform, CRS and nodata."""
        gdal, _, _ = _gdal()
        rows, cols = self.values.shape
        ds = gdal.GetDriverByName("MEM").Create("", cols, rows, 1, gdal.GDT_Float32)
        ds.SetGeoTransform(self.transform)
        ds.SetProjection(self.crs)
        band = ds.GetRasterBand(1)
        band.SetNoDataValue(float(self.nodata))
        band.WriteArray(self.values)
        return ds

    def write(self, path, format=None, creation_options=None):
        """Writes the grid through GDAL, float32 in the layer's units: format
        is a GDAL driver's short name (default: the one whose extension path
        has, else GTiff)."""
        gdal, _, _ = _gdal()
        path = os.fspath(path)
        if format is None:
            format = _driver_for(path)
        out = gdal.Translate(path, self.dataset(), format=format,
                             creationOptions=list(creation_options or []))
        if out is None:
            raise OSError(f"could not write {path!r}")
        out.FlushCache()
        out = None


def _driver_for(path):
    gdal, _, _ = _gdal()
    ext = os.path.splitext(path)[1].lstrip(".").lower()
    for i in range(gdal.GetDriverCount()):
        d = gdal.GetDriver(i)
        meta = d.GetMetadata() or {}
        if meta.get("DCAP_RASTER") != "YES" or meta.get("DCAP_CREATE") != "YES":
            continue
        if ext and ext in (meta.get("DMD_EXTENSIONS") or "").lower().split():
            return d.ShortName
    return "GTiff"


def _like_grid(like):
    """(geotransform, cols, rows, WKT) of a raster path or a Dem."""
    if isinstance(like, Dem):
        rows, cols = like.values.shape
        return like.transform, cols, rows, like.crs
    gdal, _, _ = _gdal()
    ds = gdal.Open(os.fspath(like))
    return ds.GetGeoTransform(), ds.RasterXSize, ds.RasterYSize, ds.GetProjection()


def _fill(values, transform, nodata):
    """The nodes without value that the fill rule plans (rules.plan_node_fill:
    every hole inside the data, and beyond it up to the grid's edge every node
    within FILL_DISTANCE cells of a value) filled by GDAL's FillNodata, as
    kelprep -fill fills them; returns the count filled."""
    plan = rules.plan_node_fill(values, nodata)
    if not plan:
        return 0
    gdal, _, _ = _gdal()
    rows, cols = values.shape
    ds = gdal.GetDriverByName("MEM").Create("", cols, rows, 1, gdal.GDT_Float32)
    ds.SetGeoTransform(transform)
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(float(nodata))
    band.WriteArray(values)
    gdal.FillNodata(band, None, plan.search_distance, 0)
    filled, inside, beyond, _ = rules.keep_planned_fill(plan, band.ReadAsArray(), nodata)
    values[...] = filled
    return inside + beyond


FILL_DISTANCE = rules.FILL_DISTANCE
"""With fill=True, how far (in cells) beyond the data nodes are filled."""


class Wording:
    """How a front end names its settings in the messages of prepare_grid.

    program        who does not wrap longitudes beyond -180 to 180
    bounds         the setting that gives the extent (antimeridian refusal)
    res            the setting that gives the cell size
    border         the setting that asks for the spline border
    inset_remedy   what to do when the border does not fit an extent taken
                   from the lines
    border_remedy  what to do when it does not fit an extent given
    """

    __slots__ = ("program", "bounds", "res", "border", "inset_remedy", "border_remedy")

    def __init__(self, program="kelvane", bounds="bounds", res="res", border="border",
                 inset_remedy="give bounds within them, or leave out border",
                 border_remedy="give bounds within them, or leave out border"):
        self.program, self.bounds, self.res, self.border = program, bounds, res, border
        self.inset_remedy, self.border_remedy = inset_remedy, border_remedy


def _text(v):
    return f"{v:.10g}"


def _units(srs, planar):
    if not planar:
        return "degrees"
    name = srs.GetLinearUnitsName() or "units"
    return {"metre": "m", "meter": "m"}.get(name.lower(), name)


class PreparedGrid:
    """Contour lines placed on a grid, ready to run (prepare_grid).

    crs                the grid's CRS as WKT
    planar             the CRS is projected: gridded natively in its units
    geotransform       GDAL's, float64, exactly as asked
    rows, cols         the grid's size
    bounds             (west, south, east, north) of the cells' outer edges
    units              "degrees", or the projected CRS's unit ("m")
    scale              the elevations' rules.ElevationScale
    border             the spline border is asked for (and fitted)
    inset              the border fit's report line, "" when no side moved
    antimeridian_lines lines cut at the antimeridian
    long_lines         lines of more than rules.MAX_LINE_POINTS points, split
    """

    def __init__(self, lines, values, nodes=None, **fields):
        # The engine's lines and contour values: (x, y) float64 in a
        # projected CRS, made offsets by run(); else the (latitude,
        # longitude) float32 pieces on the float32 nodes (north, west, dlat,
        # dlon).
        self._lines, self._values, self._nodes = lines, values, nodes
        for name, value in fields.items():
            setattr(self, name, value)
        left, dx, _, top, _, dy = self.geotransform
        self.bounds = (left, top + self.rows * dy, left + self.cols * dx, top)

    def __repr__(self):
        left, dx, _, top, _, dy = self.geotransform
        return (f"{self.rows} rows x {self.cols} columns of {_text(-dy)} x {_text(dx)} "
                f"{self.units} from ({_text(left)}, {_text(top)})")

    def run(self, *, flex=0.5, clamp=True, exact_positions=True, threads=None, relax=False,
            fill=False, progress=None):
        """Grids the lines into a Dem, in the layer's units: flex, clamp,
        exact_positions, threads, relax and progress as kelvane.grid takes
        them; fill as contours_to_dem takes it."""
        from . import grid as engine_grid

        gt = self.geotransform
        if self.planar:
            # Offsets from the north-west node, each rounded once to float32.
            x0, y0 = gt[0] + gt[1] / 2, gt[3] + gt[5] / 2
            lines = [np.column_stack([a[:, 1] - y0, a[:, 0] - x0]).astype(np.float32)
                     for a in self._lines]
            north, west, dlat, dlon = 0.0, 0.0, -gt[5], gt[1]
        else:
            lines = self._lines
            north, west, dlat, dlon = self._nodes
        result = engine_grid(lines, self._values, north, west, dlat, dlon, self.rows, self.cols,
                             flex=flex, border=self.border, clamp=clamp,
                             exact_positions=exact_positions, threads=threads, relax=relax,
                             progress=progress, planar=self.planar)
        z = rules.to_elevation_units(result.values, self.scale.decimals)
        z = np.array(z, dtype=np.float32)
        some = result.nodes_without_value < self.rows * self.cols
        counts = {"nodes_without_value": result.nodes_without_value,
                  "longitude_violations": result.longitude_violations,
                  "latitude_violations": result.latitude_violations, "filled": 0,
                  "min_z": result.min_z / self.scale.factor if some else None,
                  "max_z": result.max_z / self.scale.factor if some else None}
        if fill:
            counts["filled"] = _fill(z, gt, float(_NODATA))
        return Dem(z, gt, self.crs, counts)


def _contour_values(elevations, labels):
    """The elevations' scale and their contour values; a SettingsError that
    names the line (its label) for one that cannot be a contour value. The
    rounding of elevations with more decimals than are kept warns."""
    from . import KelvaneWarning

    for k, z in enumerate(elevations):
        if z is None:
            raise SettingsError(f"{labels(k)} has no elevation")
    scale = rules.elevation_scale(elevations)
    values = np.empty(len(elevations), dtype=np.int32)
    for k, z in enumerate(elevations):
        try:
            values[k] = rules.contour_value(z, scale.factor)
        except ValueError as why:
            times = f" times {scale.factor}" if scale.factor != 1 else ""
            raise SettingsError(f"{labels(k)}: elevation {_text(float(z))}{times} {why}") \
                from None
    if scale.limited and scale.max_error > 0.0:
        why = ("more would take contour values beyond 16777216, where float32 loses whole "
               "numbers" if scale.by_float32 else "the most that are kept")
        warnings.warn(
            f"Elevations kept to {scale.decimals} decimals, {why}: they are rounded by at most "
            f"{_text(scale.max_error)} ({labels(scale.worst)}, elevation "
            f"{float(elevations[scale.worst]):.17g})", KelvaneWarning, stacklevel=3)
    return scale, values


def prepare_grid(lines, elevations, crs, *, bounds=None, res=None, shape=None, tap=False,
                 raster=None, border=False, labels=None, wording=None):
    """Places contour lines on a grid in their own CRS by the shared rules;
    .run() grids them. contours_to_dem and the QGIS plugin grid through it.

    lines       (n, 2) arrays (more columns are passed over) of (x, y) points in
                crs: (longitude, latitude) for a geographic CRS
    elevations  one per line, in the layer's units
    crs         the grid's CRS, as _srs takes it (WKT, "EPSG:n", ...); in a
                projected CRS the grid is made natively in its units
    bounds      (west, south, east, north) of the cells' outer edges (default:
                the lines' extent); res, shape, tap as rules.place_grid
    raster      (geotransform, cols, rows) of a north-up raster whose nodes
                the grid takes, in place of bounds
    border      the spline border: a grid taken from the lines is inset until
                every edge crosses enough lines
    labels      one name per line for the messages (default "line k")
    wording     a Wording: the front end's names in the messages

    Elevations with decimals are scaled (rules.elevation_scale, warning of
    rounding); in longitude/latitude lines are cut at the antimeridian and
    split into pieces of at most rules.MAX_LINE_POINTS points, and a grid
    across the antimeridian is refused. Refusals are SettingsErrors.
    """
    wording = wording or Wording()
    srs = _srs(crs)
    planar = bool(srs.IsProjected())
    if not planar and not srs.IsGeographic():
        raise SettingsError("the grid's CRS is neither projected nor longitude/latitude")
    lines = [np.asarray(a, dtype=np.float64)[:, :2] for a in lines]
    if not lines:
        raise SettingsError("no contour lines (line strings of two points or more)")
    if len(elevations) != len(lines):
        raise SettingsError(f"{len(elevations)} elevations for {len(lines)} lines")
    label = (lambda k: labels[k]) if labels is not None else (lambda k: f"line {k}")
    scale, values = _contour_values(elevations, label)
    fields = dict(crs=srs.ExportToWkt(), planar=planar, units=_units(srs, planar), scale=scale,
                  border=bool(border), inset="", antimeridian_lines=0, long_lines=0)

    bounds_chosen = bounds is None
    if planar:
        # Natively in the CRS: no antimeridian, no pole, lines of any length.
        if raster is not None:
            gt, cols, rows = raster
            gt = tuple(float(v) for v in gt)
        else:
            if bounds is None:
                points = np.concatenate(lines)
                bounds = (points[:, 0].min(), points[:, 1].min(), points[:, 0].max(),
                          points[:, 1].max())
            placed = rules.place_grid(bounds, res=res, shape=shape, tap=tap, planar=True)
            gt, cols, rows = placed.geotransform, placed.cols, placed.rows
        _check_size(int(rows), int(cols), gt, fields["units"], wording)
        if border:
            # A grid taken from the lines is inset; one given (bounds, like)
            # is checked, and refused with the remedy, as kelprep does.
            if raster is not None:
                placed = rules.place_raster_grid(gt, cols, rows)
            gt, rows, cols, fields["inset"] = _fit_planar_border(
                lines, placed, wording, raster is None and bounds_chosen)
        return PreparedGrid(lines, values, geotransform=gt, rows=int(rows), cols=int(cols),
                            **fields)

    # In longitude/latitude: the lines cut at the antimeridian and split into
    # pieces a data set holds, as kelprep writes them for the program.
    pieces, piece_values = [], []
    for a, v in zip(lines, values):
        cut = rules.split_at_antimeridian(a)
        fields["antimeridian_lines"] += len(cut) > 1
        for p in cut:
            parts = rules.split_long_line(p)
            fields["long_lines"] += len(parts) > 1
            pieces.extend(np.ascontiguousarray(q) for q in parts)
            piece_values.extend([v] * len(parts))
    chosen = raster is None and bounds is None
    if raster is not None:
        placed = rules.place_raster_grid(*raster)
    else:
        if bounds is None:
            refusal = rules.antimeridian_refusal(pieces, wording.bounds)
            if refusal:
                raise SettingsError(refusal)
            points = np.concatenate(pieces)
            bounds = (points[:, 1].min(), points[:, 0].min(), points[:, 1].max(),
                      points[:, 0].max())
        else:
            rules.check_extent_longitudes(bounds, wording.program)
        placed = rules.place_grid(bounds, res=res, shape=shape, tap=tap)
    _check_size(placed.rows, placed.cols, placed.geotransform, "degrees", wording)
    if border:
        placed, fields["inset"] = rules.fit_border(
            pieces, placed, chosen, wording.border,
            wording.inset_remedy if chosen else wording.border_remedy)
    return PreparedGrid(pieces, np.array(piece_values, dtype=np.int32),
                        (placed.north, placed.west, placed.dlat, placed.dlon),
                        geotransform=placed.geotransform, rows=placed.rows, cols=placed.cols,
                        **fields)


def _fit_planar_border(lines, placed, wording, may_inset):
    """A projected grid fitted to the spline border as a grid in degrees is:
    its edges checked where the engine puts them, on the lines as offsets
    from its north-west node, and, when it was taken from the lines
    (may_inset), inset. Returns (geotransform, rows, cols, inset report
    line)."""
    gt = placed.geotransform
    x0, y0 = gt[0] + gt[1] / 2, gt[3] + gt[5] / 2
    offsets = [np.column_stack([a[:, 1] - y0, a[:, 0] - x0]).astype(np.float32)
               for a in lines]
    engine = dict(placed._d, kelvane=(0.0, 0.0, float(np.float32(-gt[5])),
                                      float(np.float32(gt[1])), placed.rows, placed.cols))
    remedy = wording.inset_remedy if may_inset else wording.border_remedy
    fitted, report = rules.fit_border(offsets, rules.PlacedGrid(engine), may_inset,
                                      wording.border, remedy, planar=True)
    return fitted.geotransform, fitted.rows, fitted.cols, report


def _check_size(rows, cols, gt, units, wording):
    if rows < 2 or cols < 2:
        raise SettingsError(
            f"the extent holds {rows} x {cols} cells of {-gt[5]:.9g} x {gt[1]:.9g} {units}; a "
            f"grid needs at least 2 in each direction: choose a smaller {wording.res}")


def contours_to_dem(source, *, zfield=None, use_z=False, layer=None, values=None, crs=None,
                    bounds=None, res=None, shape=None, tap=False, like=None, dst_crs=None,
                    flex=0.5, border=False, clamp=True, fill=False, progress=None):
    """Grids contour lines into a Dem.

    source      an OGR source (path), a GeoDataFrame, or a sequence of shapely
                (Multi)LineStrings with values (one elevation each) and crs
    zfield      the elevation's field (attribute or column); use_z takes the
                lines' Z instead
    layer       the OGR layer (name or index; default the first)
    crs         the source's CRS, in place of its own
    dst_crs     the grid's CRS (default: like's, else the source's); in a
                projected CRS the grid is made natively in its units
    bounds      (west, south, east, north) of the cells' outer edges, in the
                grid's CRS (default: the lines' extent)
    res         cell size, a number or (x, y), in the grid CRS's units;
                shape = (rows, cols) instead; tap aligns bounds to res
    like        a raster (path) or Dem whose nodes and CRS the grid takes
    flex, border, clamp
                the spline's flexibility, border and isopleth clamp
    fill        nodes without value filled by GDAL's FillNodata: every hole
                inside the data, and beyond it up to the grid's edge every
                node within FILL_DISTANCE cells of a value (as kelprep -fill)
    progress    progress(fraction, stage) -> False to stop, as kelvane.grid

    The rules are prepare_grid's.
    """
    _, _, osr = _gdal()
    lines, elevations, source_srs, labels = _read(source, zfield, use_z, layer, values, crs)
    if not lines:
        raise ValueError("no contour lines (line strings of two points or more) in the source")
    if source_srs is None:
        raise ValueError("the source has no CRS: give crs")

    raster = None
    if like is not None:
        like_gt, like_cols, like_rows, like_wkt = _like_grid(like)
        grid_srs = _srs(like_wkt)
        if dst_crs is not None and not _srs(dst_crs).IsSame(grid_srs):
            raise ValueError("give like or a dst_crs that differs from it, not both")
        raster = (like_gt, like_cols, like_rows)
    else:
        grid_srs = _srs(dst_crs) if dst_crs is not None else source_srs.Clone()
        grid_srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)

    source_srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    if not source_srs.IsSame(grid_srs):
        transformation = osr.CoordinateTransformation(source_srs, grid_srs)
        lines = [np.array(transformation.TransformPoints(a[:, :2].tolist()),
                          dtype=np.float64)[:, :2] for a in lines]

    prepared = prepare_grid(lines, elevations, grid_srs, bounds=bounds, res=res, shape=shape,
                            tap=tap, raster=raster, border=border, labels=labels)
    return prepared.run(flex=flex, clamp=clamp, fill=fill, progress=progress)
