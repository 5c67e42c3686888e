"""The README's Python example runs as printed, from a directory that holds
the source's examples, and writes the grid it shows."""
import os
import re
import subprocess
import sys

import numpy as np
import pytest

import kelvane
from conftest import SOURCE


def readme_example(module="kelvane.grid("):
    """The README's Python example that calls module (the library's, or
    kelvane.distributed's)."""
    text = (SOURCE / "README.md").read_text()
    blocks = [b for b in re.findall(r"^```python\n(.*?)^```$", text, re.M | re.S)
              if module in b]
    assert len(blocks) == 1, f"the README holds one Python example with {module}"
    return blocks[0]


def test_readme_example_runs_as_printed(tmp_path):
    gdal = pytest.importorskip("osgeo.gdal", reason="GDAL's Python bindings (python3-gdal)")
    code = readme_example()
    assert len(code.splitlines()) == 5
    (tmp_path / "examples").symlink_to(SOURCE / "examples")
    r = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                       text=True, env=dict(os.environ))
    assert r.returncode == 0, r.stderr
    assert "Driver: GTiff/GeoTIFF" in r.stdout and "Size is 500, 430" in r.stdout

    lines, values = kelvane.read_dataset(SOURCE / "examples" / "synthetic" / "hills")
    g = kelvane.grid(lines, values, 49.75, -120.75, 0.01, 0.01, 430, 500)
    tif = gdal.Open(str(tmp_path / "hills.tif"))
    band = tif.GetRasterBand(1)
    assert band.GetNoDataValue() == g.nodata
    assert np.array_equal(band.ReadAsArray(), g.values)
    assert tif.GetGeoTransform() == pytest.approx(g.geotransform, abs=1e-9)


def test_readme_geodataframe_example_writes_a_native_utm_grid(tmp_path):
    gdal = pytest.importorskip("osgeo.gdal", reason="GDAL's Python bindings (python3-gdal)")
    pytest.importorskip("geopandas")
    code = readme_example("kelvane.contours_to_dem(")
    assert len(code.splitlines()) == 5
    (tmp_path / "examples").symlink_to(SOURCE / "examples")
    r = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                       text=True, env=dict(os.environ))
    assert r.returncode == 0, r.stderr
    tif = gdal.Open(str(tmp_path / "lux_utm.tif"))
    x0, dx, _, y0, _, dy = tif.GetGeoTransform()
    assert (dx, dy) == (100.0, -100.0) and x0 % 100 == 0 and y0 % 100 == 0
    assert tif.GetSpatialRef().GetAuthorityCode(None) == "32632"
    values = tif.GetRasterBand(1).ReadAsArray()
    assert np.count_nonzero(values != tif.GetRasterBand(1).GetNoDataValue()) > values.size / 2
