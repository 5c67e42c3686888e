"""kelvane.contours_to_dem: contours in their own CRS in, a Dem (and a
GeoTIFF) out, natively in a projected CRS."""
import math

import numpy as np
import pytest

import kelvane

gdal = pytest.importorskip("osgeo.gdal")
ogr = pytest.importorskip("osgeo.ogr")
osr = pytest.importorskip("osgeo.osr")

UTM = 32617


def rings():
    """Elliptic rings round (500 km, 4400 km) in UTM zone 17N: ring k of
    half-axes 20 km x 14 km times (6 - k) / 6, at elevation 200.5 + 20 k."""
    out = []
    for k in range(6):
        r = 20000.0 * (6 - k) / 6
        a = np.linspace(0, 2 * math.pi, 73)
        xy = np.column_stack([np.round(500000 + r * np.cos(a)),
                              np.round(4400000 + 0.7 * r * np.sin(a))])
        xy[-1] = xy[0]
        out.append((xy, 200.5 + 20 * k))
    return out


@pytest.fixture
def utm_source(tmp_path):
    path = str(tmp_path / "rings.gpkg")
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(UTM)
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = ds.CreateLayer("contours", srs, ogr.wkbLineString)
    layer.CreateField(ogr.FieldDefn("elev", ogr.OFTReal))
    for xy, z in rings():
        line = ogr.Geometry(ogr.wkbLineString)
        for x, y in xy:
            line.AddPoint_2D(float(x), float(y))
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("elev", z)
        feature.SetGeometry(line)
        layer.CreateFeature(feature)
    ds = None
    return path


def test_projected_grid_is_the_planar_engine_grid_on_local_offsets(utm_source, tmp_path):
    dem = kelvane.contours_to_dem(utm_source, zfield="elev",
                                  bounds=(478000, 4384000, 522000, 4416000), res=(500, 250))
    assert dem.transform == (478000.0, 500.0, 0.0, 4416000.0, 0.0, -250.0)
    assert dem.bounds == (478000.0, 4384000.0, 522000.0, 4416000.0)
    assert dem.values.shape == (128, 88) and dem.values.dtype == np.float32
    assert osr.SpatialReference(wkt=dem.crs).GetAuthorityCode(None) == str(UTM)

    # The same contours as offsets from the north-west node, in tenths.
    x0, y0 = 478250.0, 4415875.0
    lines = [np.column_stack([xy[:, 1] - y0, xy[:, 0] - x0]).astype(np.float32)
             for xy, _ in rings()]
    ref = kelvane.grid(lines, [round(z * 10) for _, z in rings()], 0, 0, 250, 500, 128, 88,
                       planar=True)
    expected = kelvane.rules.to_elevation_units(ref.values, 1)
    np.testing.assert_array_equal(dem.values, expected)
    assert np.count_nonzero(dem.values != dem.nodata) > dem.values.size // 3

    dem.write(tmp_path / "dem.tif")
    tif = gdal.Open(str(tmp_path / "dem.tif"))
    assert tif.GetDriver().ShortName == "GTiff"
    assert tif.GetGeoTransform() == dem.transform
    np.testing.assert_array_equal(tif.ReadAsArray(), dem.values)
    assert tif.GetRasterBand(1).GetNoDataValue() == dem.nodata


def test_like_a_utm_raster_lands_on_its_nodes(utm_source, tmp_path):
    gt = (481234.125, 30.5, 0.0, 4411111.75, 0.0, -29.25)
    like = gdal.GetDriverByName("GTiff").Create(str(tmp_path / "like.tif"), 300, 200, 1,
                                                gdal.GDT_Float32)
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(UTM)
    like.SetGeoTransform(gt)
    like.SetProjection(srs.ExportToWkt())
    like = None
    dem = kelvane.contours_to_dem(utm_source, zfield="elev", like=tmp_path / "like.tif")
    assert dem.transform == gt
    assert dem.values.shape == (200, 300)
    # From longitude/latitude, into the raster's CRS.
    geographic = kelvane.contours_to_dem(utm_source, zfield="elev", dst_crs="EPSG:4326",
                                         res=0.01)
    assert osr.SpatialReference(wkt=geographic.crs).IsGeographic()
    west, south, east, north = geographic.bounds
    assert -81.3 < west < east < -80.7 and 39.6 < south < north < 39.9


def test_fill_reaches_the_grids_edge(utm_source):
    plain = kelvane.contours_to_dem(utm_source, zfield="elev", res=400)
    filled = kelvane.contours_to_dem(utm_source, zfield="elev", res=400, fill=True)
    empty = plain.values == plain.nodata
    assert empty[0, 0] and empty.any()
    assert filled.filled == np.count_nonzero(empty)
    assert not (filled.values == filled.nodata).any()
    np.testing.assert_array_equal(filled.values[~empty], plain.values[~empty])


def test_a_geodataframe_in_a_geotiff_out(utm_source, tmp_path):
    geopandas = pytest.importorskip("geopandas")
    contours = geopandas.read_file(utm_source)
    dem = kelvane.contours_to_dem(contours, zfield="elev", res=500)
    dem.write(tmp_path / "dem.tif")
    assert gdal.Open(str(tmp_path / "dem.tif")).GetGeoTransform() == dem.transform
    same = kelvane.contours_to_dem(utm_source, zfield="elev", res=500)
    np.testing.assert_array_equal(dem.values, same.values)


def test_shapely_lines_with_values_and_crs():
    shapely = pytest.importorskip("shapely.geometry")
    lines = [shapely.LineString(xy) for xy, _ in rings()]
    dem = kelvane.contours_to_dem(lines, values=[z for _, z in rings()], crs=f"EPSG:{UTM}",
                                  res=500)
    assert dem.values.max() > 300


@pytest.mark.parametrize("grid, refusal", [
    (dict(res=500), (kelvane.SettingsError, "^border: the north edge of the grid, y ")),
    (dict(dst_crs="EPSG:4326", res=0.005), (kelvane.SettingsError, "^border: the north edge")),
], ids=["projected", "geographic"])
def test_a_grid_taken_from_the_lines_is_inset_to_the_border(utm_source, grid, refusal):
    # The outermost ring touches the lines' extent at single points, too few
    # crossings for the border: its sides move inwards to rows and columns
    # that cross enough lines, as kelprep and the QGIS plugin fit them.
    plain = kelvane.contours_to_dem(utm_source, zfield="elev", **grid)
    fitted = kelvane.contours_to_dem(utm_source, zfield="elev", border=True, **grid)
    (w0, s0, e0, n0), (w, s, e, n) = plain.bounds, fitted.bounds
    assert w0 < w < e < e0 and s0 < s < n < n0
    assert fitted.transform[1] == plain.transform[1]
    # Given bounds are not moved: refused by the fit, which names a projected
    # grid's rows by their y, before any gridding.
    with pytest.raises(refusal[0], match=refusal[1]):
        kelvane.contours_to_dem(utm_source, zfield="elev", border=True, bounds=plain.bounds,
                                **grid)
    if "dst_crs" not in grid:
        # The engine's planar grid with the border on the inset grid's offsets.
        left, dx, _, top, _, dy = fitted.transform
        x0, y0 = left + dx / 2, top + dy / 2
        lines = [np.column_stack([xy[:, 1] - y0, xy[:, 0] - x0]).astype(np.float32)
                 for xy, _ in rings()]
        rows, cols = fitted.values.shape
        ref = kelvane.grid(lines, [round(z * 10) for _, z in rings()], 0, 0, -dy, dx, rows,
                           cols, border=True, planar=True)
        np.testing.assert_array_equal(fitted.values,
                                      kelvane.rules.to_elevation_units(ref.values, 1))


@pytest.mark.parametrize("text, message", [
    (None, "feature FID 2 has no elevation: its field 'elev' is empty"),
    ("high", "feature FID 2: elevation 'high' of field 'elev' is not a number"),
    (" nan ", "feature FID 2: elevation nan is not a finite number"),
])
def test_an_elevation_that_is_no_number_names_its_feature(tmp_path, text, message):
    path = str(tmp_path / "text.gpkg")
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(UTM)
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = ds.CreateLayer("contours", srs, ogr.wkbLineString)
    layer.CreateField(ogr.FieldDefn("elev", ogr.OFTString))
    for (xy, _), value in zip(rings()[:3], ["200", text, "240"]):
        feature = ogr.Feature(layer.GetLayerDefn())
        if value is not None:
            feature.SetField("elev", value)
        feature.SetGeometry(ogr.CreateGeometryFromWkt(
            "LINESTRING (" + ", ".join(f"{x} {y}" for x, y in xy) + ")"))
        layer.CreateFeature(feature)
    ds = None
    with pytest.raises(kelvane.SettingsError) as caught:
        kelvane.contours_to_dem(path, zfield="elev", res=500)
    assert str(caught.value) == message
