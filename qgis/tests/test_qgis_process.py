"""kelvane:contourstodem run headless by QGIS's qgis_process.bin.

Each run starts QGIS with a private profile that holds the plugin and enables
it; the expected grids come from the kelvane module itself, called here on the
same contour lines read with OGR, for the nodes that the raster declares."""

import math
import os
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest
from osgeo import gdal, ogr, osr

import kelvane

gdal.UseExceptions()
ogr.UseExceptions()
osr.UseExceptions()

QGIS_PROCESS = os.environ["KELVANE_TEST_QGIS_PROCESS"]
PLUGIN_DIR = Path(os.environ["KELVANE_TEST_PLUGIN_DIR"])
MODULE_DIR = os.environ["KELVANE_TEST_MODULE_DIR"]
SOURCE_DIR = Path(os.environ["KELVANE_TEST_SOURCE_DIR"])
BUILD_DIR = Path(os.environ["KELVANE_TEST_BUILD_DIR"])
CMAKE = os.environ["KELVANE_TEST_CMAKE"]
EXAMPLE = SOURCE_DIR / "examples/luxembourg_contours.gpkg"
PLUGIN = "kelvane_processing"
ALGORITHM = "kelvane:contourstodem"


def make_profile(root, plugin_dir=PLUGIN_DIR):
    """A QGIS configuration directory whose default profile has the plugin
    (unless plugin_dir is None) and enables it."""
    profile = root / "profiles/default"
    (profile / "QGIS").mkdir(parents=True)
    (profile / "QGIS/QGIS3.ini").write_text(f"[PythonPlugins]\n{PLUGIN}=true\n")
    if plugin_dir is not None:
        shutil.copytree(plugin_dir, profile / "python/plugins" / PLUGIN)
    return root


class Qgis:
    def __init__(self, root, config, extra_env=None):
        runtime = root / "runtime"
        runtime.mkdir(mode=0o700)
        home = root / "home"
        home.mkdir()
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=str(runtime),
                        QGIS_CUSTOM_CONFIG_PATH=str(config), HOME=str(home),
                        PYTHONPATH=MODULE_DIR, **(extra_env or {}))

    def __call__(self, *args):
        r = subprocess.run([QGIS_PROCESS, *map(str, args)], env=self.env, capture_output=True,
                           text=True, stdin=subprocess.DEVNULL, timeout=300)
        r.log = r.stdout + r.stderr
        return r

    def run(self, **parameters):
        return self("run", ALGORITHM, "--", *(f"{k}={v}" for k, v in parameters.items()))


@pytest.fixture(scope="module")
def qgis(tmp_path_factory):
    root = tmp_path_factory.mktemp("qgis")
    return Qgis(root, make_profile(root / "config"))


def read_lines(path, field, factor=1):
    """Every line string of the first layer, in WGS 84, as float32 (latitude,
    longitude) arrays, with the field's value times factor as int32."""
    ds = ogr.Open(str(path))  # the layer lives as long as its data set
    layer = ds.GetLayer(0)
    wgs84 = osr.SpatialReference()
    wgs84.ImportFromEPSG(4326)
    wgs84.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    crs = layer.GetSpatialRef()
    crs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    transform = None if crs.IsSame(wgs84) else osr.CoordinateTransformation(crs, wgs84)
    lines, values = [], []
    for feature in layer:
        geometry = feature.GetGeometryRef().Clone()
        if transform is not None:
            geometry.Transform(transform)
        parts = [geometry.GetGeometryRef(i) for i in range(geometry.GetGeometryCount())] \
            if geometry.GetGeometryCount() else [geometry]
        for part in parts:
            xy = np.array(part.GetPoints(), dtype=np.float64)[:, :2]
            lines.append(np.ascontiguousarray(xy[:, ::-1], dtype=np.float32))
            values.append(int(round(feature.GetField(field) * factor)))
    return lines, np.array(values, dtype=np.int32)


def raster(path):
    ds = gdal.Open(str(path))
    band = ds.GetRasterBand(1)
    crs = osr.SpatialReference(wkt=ds.GetProjection())
    return dict(values=band.ReadAsArray(), nodata=band.GetNoDataValue(),
                geotransform=ds.GetGeoTransform(), epsg=crs.GetAuthorityCode(None),
                type=band.DataType, driver=ds.GetDriver().ShortName)


def expected_grid(lines, values, geotransform, rows, cols, **options):
    """kelvane.grid at the nodes that a geotransform puts at pixel centres."""
    west, dlon, _, north, _, neg_dlat = geotransform
    return kelvane.grid(lines, values, north + neg_dlat / 2, west + dlon / 2, -neg_dlat, dlon,
                        rows, cols, exact_positions=True, **options)


def assert_same_floats(got, want):
    assert got.shape == want.shape
    assert got.dtype == np.float32 and want.dtype == np.float32
    differ = got.view(np.uint32) != want.view(np.uint32)
    assert not differ.any(), (f"{int(differ.sum())} of {got.size} nodes differ, first at "
                              f"{np.argwhere(differ)[0]}: {got[differ][0]} != {want[differ][0]}")


def test_example_grid_equals_the_module_grid_at_its_nodes(qgis, tmp_path):
    out = tmp_path / "lux.tif"
    r = qgis.run(INPUT=EXAMPLE, FIELD="elev", OUTPUT=out)
    assert r.returncode == 0, r.log
    got = raster(out)
    assert got["driver"] == "GTiff" and got["type"] == gdal.GDT_Float32
    assert got["epsg"] == "4326" and got["nodata"] == -9999.0
    # The lines' extent, 5.75 49.45 6.520343 50.177381 (their float32
    # points), in cells of the default 1/100 of its longer side, 0.0077: as
    # many as fit, rounded.
    rows, cols = got["values"].shape
    assert (rows, cols) == (94, 100)
    assert got["geotransform"] == pytest.approx((5.75, 0.0077, 0, 50.17738, 0, -0.0077),
                                                abs=1e-6)

    lines, values = read_lines(EXAMPLE, "elev")
    want = expected_grid(lines, values, got["geotransform"], rows, cols)
    # The raster carries the float64 cells asked for; the module's float32
    # nodes lie within float32 rounding of them.
    assert tuple(want.geotransform) == pytest.approx(got["geotransform"], abs=1e-6)
    assert_same_floats(got["values"], want.values)
    missing = int((want.values == -9999.0).sum())
    assert 0 < missing < rows * cols
    assert f"Nodes without value: {missing} of {rows * cols}\n" in r.stdout
    assert (f"Isopleth violations: {want.longitude_violations} in the longitude pass, "
            f"{want.latitude_violations} in the latitude pass\n") in r.stdout


def test_streaks_removed_as_the_module_relaxes(qgis, tmp_path):
    out = tmp_path / "lux.tif"
    r = qgis.run(INPUT=EXAMPLE, FIELD="elev", RELAX=30, OUTPUT=out)
    assert r.returncode == 0, r.log
    got = raster(out)
    rows, cols = got["values"].shape
    lines, values = read_lines(EXAMPLE, "elev")
    assert_same_floats(got["values"],
                       expected_grid(lines, values, got["geotransform"], rows, cols,
                                     relax=30).values)


@pytest.fixture(scope="module")
def utm_layer(tmp_path_factory):
    """A piece of the example in UTM zone 32N, one multi-line feature per
    contour, the elevations in decametres (17.5 for 175 m) in a field and in
    the points' Z."""
    path = tmp_path_factory.mktemp("utm") / "utm.gpkg"
    example = ogr.Open(str(EXAMPLE))
    source = example.GetLayer(0)
    source.SetSpatialFilterRect(5.95, 49.6, 6.2, 49.8)
    utm = osr.SpatialReference()
    utm.ImportFromEPSG(32632)
    wgs84 = source.GetSpatialRef()
    for s in (utm, wgs84):
        s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    transform = osr.CoordinateTransformation(wgs84, utm)
    by_elevation = {}
    for feature in source:
        elevation = feature.GetField("elev")
        multi = by_elevation.setdefault(elevation, ogr.Geometry(ogr.wkbMultiLineString25D))
        line = feature.GetGeometryRef().Clone()
        line.Transform(transform)
        line.Set3D(True)
        for i in range(line.GetPointCount()):
            line.SetPoint(i, line.GetX(i), line.GetY(i), elevation / 10)
        multi.AddGeometry(line)
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(path))
    layer = ds.CreateLayer("contours_utm", utm, ogr.wkbMultiLineString25D)
    layer.CreateField(ogr.FieldDefn("elev_dam", ogr.OFTReal))
    for elevation, multi in sorted(by_elevation.items()):
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("elev_dam", elevation / 10)
        feature.SetGeometry(multi)
        layer.CreateFeature(feature)
    ds = None
    assert any(m.GetGeometryCount() > 1 for m in by_elevation.values())
    return path


UTM_EXTENT = (285000, 5502000, 295000, 5512000)


def test_projected_layer_grids_natively_in_its_crs_as_kelprep_does(qgis, utm_layer, tmp_path):
    # A UTM extent with a pixel size of 90: 90 m cells, not 90 degrees.
    west, south, east, north = UTM_EXTENT
    common = dict(INPUT=utm_layer, EXTENT=f"{west},{east},{south},{north} [EPSG:32632]",
                  PIXEL_SIZE=90, BORDER=1, FLEXIBILITY=0.8)
    out = tmp_path / "plugin.tif"
    r = qgis.run(OUTPUT=out, FIELD="elev_dam", **common)
    assert r.returncode == 0, r.log
    assert "x 10" in r.stdout and "gridded in it natively" in r.stdout
    got = raster(out)
    assert got["epsg"] == "32632" and got["nodata"] == -9999.0
    assert got["geotransform"] == (285000.0, 90.0, 0.0, 5512000.0, 0.0, -90.0)
    assert got["values"].shape == (111, 111)
    valued = got["values"] != -9999.0
    assert valued.sum() > got["values"].size // 2

    by_kelprep = tmp_path / "kelprep.tif"
    k = subprocess.run([BUILD_DIR / "kelprep", "-q", "-a", "elev_dam", "-t_srs", "EPSG:32632",
                        "-te", *map(str, UTM_EXTENT), "-tr", "90", "90", "-flex", "0.8",
                        "-border", "-run", "-batch", "-o", by_kelprep, utm_layer,
                        tmp_path / "utm"], cwd=tmp_path, capture_output=True, text=True,
                       timeout=300)
    assert k.returncode == 0, k.stdout + k.stderr
    a, b = gdal.Open(str(by_kelprep)), gdal.Open(str(out))
    assert a.GetGeoTransform() == b.GetGeoTransform()
    assert a.ReadRaster() == b.ReadRaster()
    assert osr.SpatialReference(wkt=a.GetProjection()).IsSame(
        osr.SpatialReference(wkt=b.GetProjection()))

    # Without an extent: the layer's own, in its CRS. Fill is the shared
    # fill, kelvane.contours_to_dem's on the same grid.
    filled = tmp_path / "filled.tif"
    r = qgis.run(OUTPUT=filled, INPUT=utm_layer, FIELD="elev_dam", PIXEL_SIZE=90, FILL=1)
    assert r.returncode == 0, r.log
    want = kelvane.contours_to_dem(str(utm_layer), zfield="elev_dam", res=90, fill=True)
    assert want.filled > 0 and f"Filled {want.filled} nodes" in r.stdout
    got_filled = raster(filled)
    assert got_filled["epsg"] == "32632" and got_filled["geotransform"] == want.transform
    assert_same_floats(got_filled["values"], want.values)

    # A target CRS other than the grid's is a warp of the native grid, from
    # the Z values this time.
    warped = tmp_path / "warped.tif"
    r = qgis.run(OUTPUT=warped, USE_Z=1, TARGET_CRS="EPSG:4326", **common)
    assert r.returncode == 0, r.log
    got_warped = raster(warped)
    assert got_warped["epsg"] == "4326" and got_warped["nodata"] == -9999.0
    reference = gdal.Warp("", str(out), format="MEM", dstSRS="EPSG:4326",
                          resampleAlg="bilinear", srcNodata=-9999, dstNodata=-9999)
    assert got_warped["geotransform"] == reference.GetGeoTransform()
    assert_same_floats(got_warped["values"], reference.GetRasterBand(1).ReadAsArray())


def test_a_geographic_layer_grids_in_the_extents_crs(qgis, tmp_path):
    west, south, east, north = UTM_EXTENT
    out = tmp_path / "lux_utm.tif"
    r = qgis.run(INPUT=EXAMPLE, FIELD="elev", PIXEL_SIZE=90, OUTPUT=out,
                 EXTENT=f"{west},{east},{south},{north} [EPSG:32632]")
    assert r.returncode == 0, r.log
    got = raster(out)
    assert got["epsg"] == "32632"
    assert got["geotransform"] == (285000.0, 90.0, 0.0, 5512000.0, 0.0, -90.0)
    assert (got["values"] != -9999.0).sum() > got["values"].size // 2


@pytest.fixture(scope="module")
def point_layer(tmp_path_factory):
    path = tmp_path_factory.mktemp("points") / "points.gpkg"
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(path))
    crs = osr.SpatialReference()
    crs.ImportFromEPSG(4326)
    layer = ds.CreateLayer("spot_heights", crs, ogr.wkbPoint)
    layer.CreateField(ogr.FieldDefn("elev", ogr.OFTReal))
    for x, y, z in ((6.0, 49.6, 300.0), (6.1, 49.7, 350.0)):
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("elev", z)
        feature.SetGeometry(ogr.CreateGeometryFromWkt(f"POINT ({x} {y})"))
        layer.CreateFeature(feature)
    ds = None
    return path


@pytest.mark.parametrize("case, parameters, message", [
    ("point layer", dict(FIELD="elev"), "holds Point geometries; contours are lines"),
    ("missing field", dict(INPUT=EXAMPLE, FIELD="height"),
     "has no field 'height' (its fields: 'fid', 'ID', 'elev')"),
    ("extent off the data", dict(INPUT=EXAMPLE, FIELD="elev", EXTENT="0,1,0,1 [EPSG:4326]"),
     "misses the contour lines"),
    ("format without float32", dict(INPUT=EXAMPLE, FIELD="elev", OUTPUT="dem.png"),
     "the format 'PNG' cannot hold the grid's float32 elevations (its bands are Byte, UInt16)"),
])
def test_failures_are_processing_errors_that_leave_no_output(
        qgis, point_layer, tmp_path, case, parameters, message):
    parameters.setdefault("INPUT", point_layer)
    out_dir = tmp_path / "out"
    out_dir.mkdir()
    output = out_dir / parameters.pop("OUTPUT", "dem.tif")
    r = qgis.run(OUTPUT=output, **parameters)
    assert r.returncode != 0, r.log
    assert message in r.log
    assert list(out_dir.iterdir()) == []


def square(lon, lat, half, steps=8):
    """A closed square ring of (longitude, latitude) points round a centre."""
    side = np.linspace(-half, half, steps, endpoint=False)
    ring = ([(lon + s, lat + half) for s in side] + [(lon + half, lat - s) for s in side] +
            [(lon - s, lat - half) for s in side] + [(lon - half, lat + s) for s in side])
    return ring + ring[:1]


def hill_layer(path, rings, epsg=4326, z=None):
    """A GeoPackage of one line feature per (ring, elevation): the ring's
    WGS 84 points transformed into EPSG:epsg (longitudes wrapped into -180
    to 180 in a geographic CRS), the elevation in the real field
    elev (0 for a text) and the text field elev_text, and in the points' Z
    (z(elevation), by default 0)."""
    crs = osr.SpatialReference()
    crs.ImportFromEPSG(epsg)
    wgs84 = osr.SpatialReference()
    wgs84.ImportFromEPSG(4326)
    for s in (crs, wgs84):
        s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    transform = osr.CoordinateTransformation(wgs84, crs)
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(str(path))
    layer = ds.CreateLayer("hill", crs, ogr.wkbLineString25D)
    layer.CreateField(ogr.FieldDefn("elev", ogr.OFTReal))
    layer.CreateField(ogr.FieldDefn("elev_text", ogr.OFTString))
    for ring, elevation in rings:
        line = ogr.Geometry(ogr.wkbLineString25D)
        for lon, lat in ring:
            x, y, _ = transform.TransformPoint(lon, lat)
            if crs.IsGeographic():
                x = (x + 180.0) % 360.0 - 180.0
            line.AddPoint(x, y, z(elevation) if z else 0.0)
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetField("elev", elevation if isinstance(elevation, float) else 0.0)
        feature.SetField("elev_text", str(elevation))
        feature.SetGeometry(line)
        layer.CreateFeature(feature)
    ds = None
    return path


def test_kelprep_and_the_plugin_make_the_same_raster_of_one_layer(qgis, tmp_path):
    # 200000.125 and 100: times 100 would pass 2^24, so both keep one
    # decimal (times 10) and round 200000.125 to 200000.1.
    layer = hill_layer(tmp_path / "hill.gpkg",
                       [(square(6.0, 49.7, h), e) for h, e in
                        ((0.05, 200000.125), (0.1, 100.0), (0.15, 50.5), (0.2, 25.0))])
    by_kelprep = tmp_path / "kelprep.tif"
    k = subprocess.run([BUILD_DIR / "kelprep", "-q", "-a", "elev", "-border", "-run", "-batch",
                        "-o", by_kelprep, layer, tmp_path / "hill"],
                       cwd=tmp_path, capture_output=True, text=True, timeout=300)
    assert k.returncode == 0, k.stdout + k.stderr
    assert "elevations kept to 1 decimal, more would take contour values beyond 16777216" \
        in k.stderr
    by_plugin = tmp_path / "plugin.tif"
    r = qgis.run(INPUT=layer, FIELD="elev", BORDER=1, OUTPUT=by_plugin)
    assert r.returncode == 0, r.log
    assert "gridded x 10 and divided back" in r.stdout
    assert "Elevations kept to 1 decimals, more would take contour values beyond 16777216" \
        in r.log
    a, b = gdal.Open(str(by_kelprep)), gdal.Open(str(by_plugin))
    assert a.GetGeoTransform() == b.GetGeoTransform()
    assert (a.RasterXSize, a.RasterYSize) == (b.RasterXSize, b.RasterYSize)
    assert a.ReadRaster() == b.ReadRaster()
    assert osr.SpatialReference(wkt=a.GetProjection()).IsSame(
        osr.SpatialReference(wkt=b.GetProjection()))
    assert a.GetRasterBand(1).GetNoDataValue() == b.GetRasterBand(1).GetNoDataValue() == -9999


def test_lines_across_the_antimeridian_are_split_and_one_grid_cannot_span_them(qgis, tmp_path):
    # A hill at 17 S 180 E in longitude/latitude, whose lines run on across
    # 180.
    layer = hill_layer(tmp_path / "dateline.gpkg",
                       [(square(180.0, -17.0, h), float(e)) for h, e in
                        ((0.5, 300), (1.0, 200), (1.5, 100))])
    r = qgis.run(INPUT=layer, FIELD="elev", OUTPUT=tmp_path / "both.tif")
    assert r.returncode != 0, r.log
    assert ("the lines lie on both sides of the antimeridian (longitude 180 = -180), and a grid "
            "cannot span it: give EXTENT for the side to grid, EXTENT=178.5,180,") in r.log
    assert not (tmp_path / "both.tif").exists()
    r = qgis.run(INPUT=layer, FIELD="elev", EXTENT="-180,-178.5,-18.5,-15.5 [EPSG:4326]",
                 PIXEL_SIZE=0.05, OUTPUT=tmp_path / "east.tif")
    assert r.returncode == 0, r.log
    assert "Split 3 lines at the antimeridian" in r.stdout
    got = raster(tmp_path / "east.tif")
    assert got["geotransform"] == pytest.approx((-180.0, 0.05, 0, -15.5, 0, -0.05), abs=1e-12)
    assert got["values"].shape == (60, 30)
    # The lines' pieces west of 180 give values only near them, not across
    # the globe.
    assert (got["values"] != -9999).sum() > 0
    r = qgis.run(INPUT=layer, FIELD="elev", EXTENT="170,190,-18.5,-15.5 [EPSG:4326]",
                 OUTPUT=tmp_path / "wide.tif")
    assert r.returncode != 0 and "a grid cannot span the antimeridian" in r.log, r.log


@pytest.mark.parametrize("case, field, z, parameters, message", [
    ("text nan", "elev_text", None, {}, "feature FID 1: elevation nan is not a finite number"),
    ("text 1e400", "elev_text", None, {}, "feature FID 1: elevation '1e400' of field "
     "'elev_text' is not a number"),
    ("Z nan", None, math.nan, {}, "feature FID 1: elevation nan is not a finite number"),
    ("huge grid", "elev", None, dict(COLUMNS=1000000, ROWS=1000000),
     "the grid of 1000000 x 1000000 nodes is too large"),
])
def test_hostile_values_are_processing_errors_naming_the_fault(qgis, tmp_path, case, field, z,
                                                               parameters, message):
    bad = {"text nan": "nan", "text 1e400": "1e400"}.get(case)
    rings = [(square(6.0, 49.7, 0.1 * k), bad if (bad and k == 1) else float(100 * k))
             for k in (1, 2, 3)]
    layer = hill_layer(tmp_path / "bad.gpkg", rings,
                       z=None if z is None else (lambda e: z))
    out = tmp_path / "dem.tif"
    if field:
        parameters = dict(parameters, FIELD=field)
    else:
        parameters = dict(parameters, USE_Z=1)
    r = qgis.run(INPUT=layer, OUTPUT=out, **parameters)
    assert r.returncode != 0, r.log
    assert message in r.log
    assert "Traceback" not in r.log
    assert not out.exists()


PARAMETERS = ("INPUT", "FIELD", "USE_Z", "EXTENT", "PIXEL_SIZE", "COLUMNS", "ROWS", "FLEXIBILITY",
              "BORDER", "CLAMP", "RELAX", "FILL", "STEPPED_POSITIONS", "TARGET_CRS", "RESAMPLING",
              "OPTIONS", "THREADS", "OUTPUT")


def test_installed_plugin_is_enabled_and_describes_its_parameters(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix, "--component",
                    "qgis_plugin"], check=True, capture_output=True)
    plugins = prefix / "share/qgis/python/plugins"
    assert (plugins / PLUGIN / "metadata.txt").is_file()
    # A bare profile that does not know the plugin: enable it as the README
    # says, from the plugin path that the installation filled.
    config = tmp_path / "config"
    config.mkdir()
    qgis = Qgis(tmp_path, config, {"QGIS_PLUGINPATH": str(plugins)})
    enabled = qgis("plugins", "enable", PLUGIN)
    assert enabled.returncode == 0, enabled.log
    r = qgis("help", ALGORITHM)
    assert r.returncode == 0, r.log
    described = {}
    for line in r.stdout.splitlines():
        name, sep, description = line.partition(": ")
        if sep and name in PARAMETERS:
            described[name] = description.strip()
    assert sorted(described) == sorted(PARAMETERS), r.stdout
    assert all(len(d) > 2 for d in described.values()), described
    assert "Contours to DEM" in r.stdout


@pytest.fixture(scope="module")
def qgis_in_process(tmp_path_factory):
    """QGIS started in this process, for a run whose feedback the test
    drives."""
    from qgis.core import QgsApplication

    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    runtime = tmp_path_factory.mktemp("runtime")
    runtime.chmod(0o700)
    os.environ["XDG_RUNTIME_DIR"] = str(runtime)
    os.environ["QGIS_CUSTOM_CONFIG_PATH"] = str(tmp_path_factory.mktemp("config"))
    app = QgsApplication([], False)
    app.initQgis()
    yield app
    app.exitQgis()


@pytest.mark.parametrize("cancel_at", [0, 10.5, 90.5], ids=["reading", "gridding", "writing"])
def test_cancel_stops_the_run_and_leaves_no_output(qgis_in_process, tmp_path, cancel_at):
    from qgis.core import QgsProcessingContext, QgsProcessingFeedback

    from kelvane_processing.contours_to_dem import ContoursToDem

    class CancelAt(QgsProcessingFeedback):
        def setProgress(self, progress):
            super().setProgress(progress)
            if progress >= cancel_at:
                self.cancel()

    algorithm = ContoursToDem()
    algorithm.initAlgorithm()
    feedback = CancelAt()
    out = tmp_path / "dem.tif"
    # kelvane's module turns GDAL's exceptions on; the run leaves them off,
    # as this QGIS had them.
    for module in (osr, ogr, gdal):
        module.DontUseExceptions()
    try:
        results, ok = algorithm.run({"INPUT": str(EXAMPLE), "FIELD": "elev", "OUTPUT": str(out)},
                                    QgsProcessingContext(), feedback)
        kept = [module.GetUseExceptions() for module in (gdal, ogr, osr)]
    finally:
        for module in (gdal, ogr, osr):
            module.UseExceptions()
    assert kept == [0, 0, 0]
    assert feedback.isCanceled() and not ok and results == {}
    assert list(tmp_path.iterdir()) == []
