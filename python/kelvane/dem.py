"""contours_to_dem: contour lines from any OGR source, a GeoDataFrame or
shapely lines, to an elevation grid in their own CRS, through GDAL/OGR.

    import kelvane
    dem = kelvane.contours_to_dem("contours.gpkg", zfield="elev", res=30)
    dem.write("dem.tif")

Coordinates are taken as the geometries give them, (x, y). A grid in a
projected CRS is made natively in it (offsets from the grid's north-west
node, no warp); a grid in a longitude/latitude CRS is made in its degrees.
"""

import os

import numpy as np

from . import rules
from ._kelvane import NODATA as _NODATA

__all__ = ["contours_to_dem", "Dem"]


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


def _ogr_lines(source, layer, zfield, use_z):
    """(lines as (n, 3) float64 arrays of x, y, z; elevations; CRS) of an
    OGR source."""
    _, ogr, _ = _gdal()
    ds = ogr.Open(os.fspath(source))
    lyr = ds.GetLayer(0 if layer is None else layer)
    if lyr is None:
        raise ValueError(f"no layer {layer!r} in {source!r}")
    lines, elevations = [], []
    for feature in lyr:
        geometry = feature.GetGeometryRef()
        if geometry is None:
            continue
        elevation = None if use_z else feature.GetField(zfield)
        parts = ([geometry.GetGeometryRef(i) for i in range(geometry.GetGeometryCount())]
                 if geometry.GetGeometryCount() > 0 else [geometry])
        for part in parts:
            points = np.array(part.GetPoints() or [], dtype=np.float64)
            if len(points) < 2:
                continue
            lines.append(points)
            elevations.append(points[0, 2] if use_z else elevation)
    srs = lyr.GetSpatialRef()
    return lines, elevations, srs.Clone() if srs is not None else None


def _shapely_lines(geometries, elevations, use_z):
    lines, out = [], []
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
    return lines, out


def _read(source, zfield, use_z, layer, values, crs):
    if zfield is None and not use_z and values is None:
        raise ValueError("give zfield, use_z=True or values for the lines' elevations")
    if hasattr(source, "geometry") and hasattr(source, "crs"):
        elevations = None if use_z else np.asarray(source[zfield], dtype=np.float64)
        lines, z = _shapely_lines(list(source.geometry), elevations, use_z)
        return lines, z, _srs(crs if crs is not None else source.crs)
    if isinstance(source, (str, bytes, os.PathLike)):
        lines, z, srs = _ogr_lines(source, layer, zfield, use_z)
        return lines, z, _srs(crs) if crs is not None else srs
    geometries = list(source)
    elevations = None if use_z else list(values)
    lines, z = _shapely_lines(geometries, elevations, use_z)
    return lines, z, _srs(crs)


class Dem:
    """An elevation grid.

    values      float32 (rows, cols), row 0 north; nodata where no value
    nodata      the value of a node without value
    transform   GDAL's geotransform (left, dx, 0, top, 0, -dy), float64
    crs         the CRS as WKT
    bounds      (west, south, east, north) of the cells' outer edges
    nodes_without_value, longitude_violations, latitude_violations, filled
                the run's counts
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

    def _memory(self):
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
        out = gdal.Translate(path, self._memory(), format=format,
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
    """
    from . import grid as engine_grid

    _, _, osr = _gdal()
    lines, elevations, source_srs = _read(source, zfield, use_z, layer, values, crs)
    if not lines:
        raise ValueError("no contour lines (line strings of two points or more) in the source")
    if source_srs is None:
        raise ValueError("the source has no CRS: give crs")

    if like is not None:
        like_gt, like_cols, like_rows, like_wkt = _like_grid(like)
        grid_srs = _srs(like_wkt)
        if dst_crs is not None and not _srs(dst_crs).IsSame(grid_srs):
            raise ValueError("give like or a dst_crs that differs from it, not both")
    else:
        grid_srs = _srs(dst_crs) if dst_crs is not None else source_srs.Clone()
        grid_srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    planar = bool(grid_srs.IsProjected())
    if not planar and not grid_srs.IsGeographic():
        raise ValueError("the grid's CRS is neither projected nor longitude/latitude")

    source_srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    if not source_srs.IsSame(grid_srs):
        transformation = osr.CoordinateTransformation(source_srs, grid_srs)
        lines = [np.array(transformation.TransformPoints(a[:, :2].tolist()), dtype=np.float64)[:, :2]
                 for a in lines]
    else:
        lines = [a[:, :2] for a in lines]

    scale = rules.elevation_scale(elevations)
    contour_values = [rules.contour_value(z, scale.factor) for z in elevations]

    if planar:
        if like is not None:
            gt, cols, rows = like_gt, like_cols, like_rows
        else:
            if bounds is None:
                allpts = np.concatenate(lines)
                bounds = (allpts[:, 0].min(), allpts[:, 1].min(), allpts[:, 0].max(),
                          allpts[:, 1].max())
            placed = rules.place_grid(bounds, res=res, shape=shape, tap=tap, planar=True)
            gt, cols, rows = placed.geotransform, placed.cols, placed.rows
        x0, y0 = gt[0] + gt[1] / 2, gt[3] + gt[5] / 2
        offsets = [np.column_stack([a[:, 1] - y0, a[:, 0] - x0]).astype(np.float32)
                   for a in lines]
        result = engine_grid(offsets, contour_values, 0.0, 0.0, -gt[5], gt[1], rows, cols,
                             flex=flex, border=border, clamp=clamp, progress=progress,
                             planar=True)
    else:
        pieces, piece_values = [], []
        for a, v in zip(lines, contour_values):
            for p in rules.split_at_antimeridian(a):
                pieces.append(p)
                piece_values.append(v)
        if like is not None:
            placed = rules.place_raster_grid(like_gt, like_cols, like_rows)
        else:
            if bounds is None:
                refusal = rules.antimeridian_refusal(pieces, "bounds")
                if refusal:
                    raise ValueError(refusal)
                allpts = np.concatenate(pieces)
                bounds = (allpts[:, 1].min(), allpts[:, 0].min(), allpts[:, 1].max(),
                          allpts[:, 0].max())
            rules.check_extent_longitudes(bounds, "kelvane")
            placed = rules.place_grid(bounds, res=res, shape=shape, tap=tap)
        if border:
            placed, _ = rules.fit_border(pieces, placed, like is None and bounds is None,
                                         "border", "give bounds within them, or leave out "
                                         "border")
        gt = placed.geotransform
        result = engine_grid(pieces, piece_values, placed.north, placed.west, placed.dlat,
                             placed.dlon, placed.rows, placed.cols, flex=flex, border=border,
                             clamp=clamp, progress=progress)

    z = rules.to_elevation_units(result.values, scale.decimals)
    z = np.array(z, dtype=np.float32)
    counts = {"nodes_without_value": result.nodes_without_value,
              "longitude_violations": result.longitude_violations,
              "latitude_violations": result.latitude_violations, "filled": 0}
    if fill:
        counts["filled"] = _fill(z, gt, float(_NODATA))
    return Dem(z, gt, grid_srs.ExportToWkt(), counts)
