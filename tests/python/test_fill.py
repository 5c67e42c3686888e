"""contours_to_dem(fill=True) fills as kelprep -fill does: the same rule
(kelvane.rules.plan_node_fill) and the same GDAL fill, so the same values on
the same layer and grid."""
import math
import os
import pathlib
import subprocess

import numpy as np
import pytest

import kelvane
from kelvane import rules

gdal = pytest.importorskip("osgeo.gdal")
ogr = pytest.importorskip("osgeo.ogr")
osr = pytest.importorskip("osgeo.osr")

KELPREP = pathlib.Path(os.environ["KELVANE_BINARY"]).with_name("kelprep")
NODATA = -9999.0


@pytest.fixture
def rings(tmp_path):
    """Elliptic rings round (500 km, 4400 km) in UTM zone 17N at 200.5 + 20 k
    (decimals, so the scale is in play), in a GeoPackage."""
    path = str(tmp_path / "rings.gpkg")
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(32617)
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(path)
    layer = ds.CreateLayer("contours", srs, ogr.wkbLineString)
    layer.CreateField(ogr.FieldDefn("elev", ogr.OFTReal))
    for k in range(6):
        r = 20000.0 * (6 - k) / 6
        line = ogr.Geometry(ogr.wkbLineString)
        for i in range(73):
            a = 2 * math.pi * (i % 72) / 72
            line.AddPoint_2D(round(500000 + r * math.cos(a)), round(4400000 + 0.7 * r * math.sin(a)))
        feature = ogr.Feature(layer.GetLayerDefn())
        feature.SetGeometry(line)
        feature.SetField("elev", 200.5 + 20 * k)
        layer.CreateFeature(feature)
    ds = None
    return path


def test_the_same_values_as_kelprep(rings, tmp_path):
    # 40 km of margin to the east: 200 cells, half of them beyond reach.
    bounds = (470000, 4380000, 560000, 4420000)
    dem = kelvane.contours_to_dem(rings, zfield="elev", bounds=bounds, res=200, fill=True)
    r = subprocess.run([str(KELPREP), "-a", "elev", "-t_srs", "EPSG:32617",
                        "-te", *map(str, bounds), "-tr", "200", "200", "-fill",
                        "-run", "-batch", "-o", "k.tif", rings, "k"],
                       cwd=tmp_path, capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    tif = gdal.Open(str(tmp_path / "k.tif"))
    assert tif.GetGeoTransform() == dem.transform
    np.testing.assert_array_equal(tif.GetRasterBand(1).ReadAsArray(), dem.values)

    plain = kelvane.contours_to_dem(rings, zfield="elev", bounds=bounds, res=200)
    plan = rules.plan_node_fill(plain.values, NODATA)
    assert plan.beyond > 0 and plan.out_of_reach > 0
    assert dem.filled == plan.beyond + plan.inside
    assert f"Filled 0 nodes without value inside the data and {dem.filled} beyond it" in r.stdout
    assert np.count_nonzero(dem.values == NODATA) == plan.out_of_reach


def test_the_plan_in_python():
    z = np.full((3, 5), NODATA, dtype=np.float32)
    z[:, 0] = z[0, :] = z[2, :] = 1.0
    z[1, 4] = 1.0
    plan = rules.plan_node_fill(z, NODATA)
    assert (plan.inside, plan.beyond, plan.out_of_reach, plan.widest_hole) == (3, 0, 0, 3)
    assert plan.search_distance == rules.FILL_DISTANCE + 1
    assert plan.kind[1].tolist() == [0, 1, 1, 1, 0]
    filled, inside, beyond, left = rules.keep_planned_fill(plan, np.where(z == NODATA, 2.0, z),
                                                           NODATA)
    assert (inside, beyond, left) == (3, 0, 0)
    assert filled[1].tolist() == [1, 2, 2, 2, 1]
    with pytest.raises(ValueError):
        rules.keep_planned_fill(plan, np.zeros((2, 2), np.float32), NODATA)
