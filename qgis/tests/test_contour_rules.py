"""The plugin's rules for lines, elevations and grids, which mirror kelprep's."""

import math

import numpy as np
import pytest

from kelvane_processing import contour_rules as rules


@pytest.mark.parametrize("n, max_points, pieces", [
    (5, 5, [(0, 5)]),
    (6, 5, [(0, 5), (4, 6)]),
    (9, 5, [(0, 5), (4, 9)]),
    (10, 5, [(0, 5), (4, 9), (8, 10)]),
    (3, 2, [(0, 2), (1, 3)]),
    (32768, rules.MAX_LINE_POINTS, [(0, 32767), (32766, 32768)]),
])
def test_long_lines_split_into_pieces_that_share_their_joints(n, max_points, pieces):
    points = np.arange(n * 2, dtype=np.float32).reshape(n, 2)
    got = rules.split_long_line(points, max_points)
    assert [(int(p[0, 0]) // 2, int(p[-1, 0]) // 2 + 1) for p in got] == pieces
    # Every segment of the line lies in exactly one piece.
    segments = [tuple(p[i:i + 2, 0]) for p in got for i in range(len(p) - 1)]
    assert segments == [tuple(points[i:i + 2, 0]) for i in range(n - 1)]


@pytest.mark.parametrize("elevations, factor, largest_error", [
    ([150.0, 175.0, -25.0], 1, 0.0),
    ([], 1, 0.0),
    ([2.5, 5.0, 7.5], 10, 0.0),
    ([0.1, 0.2, 0.3], 10, 0.0),  # binary 0.1 is the decimal 0.1 to float32 precision
    ([float(np.float32(2.3)), 4.0], 10, 0.0),  # a decimal stored as float32
    ([1.25, 100.0], 100, 0.0),
    ([0.001], 1000, 0.0),
    ([0.0004, 1.0], 1000, 0.0004),  # beyond three decimals: rounded, with the error
])
def test_elevation_factor_is_the_smallest_power_of_ten_that_keeps_them(
        elevations, factor, largest_error):
    assert rules.elevation_factor(elevations) == (factor, pytest.approx(largest_error, abs=1e-12))


@pytest.mark.parametrize("elevation, factor, attribute, why", [
    (150.0, 1, 150, None),
    (2.5, 1, 3, None),  # halves away from zero, as C's round
    (-2.5, 1, -3, None),
    (0.49999999999999994, 1, 0, None),
    (17.5, 10, 175, None),
    (-999.9, 10, None, "becomes -9999"),
    (-9999.0, 1, None, "becomes -9999"),
    (3e9, 1, None, "outside the 32-bit integer range"),
    (math.inf, 1, None, "not a finite number"),
])
def test_elevations_become_int32_contour_values(elevation, factor, attribute, why):
    if why is None:
        assert rules.elevation_attribute(elevation, factor) == attribute
    else:
        with pytest.raises(ValueError, match=why):
            rules.elevation_attribute(elevation, factor)


def test_grid_comes_back_in_the_elevations_units_with_nodata_kept():
    grid = np.array([[175.0, -9999.0], [-99990.0, 152.5]], dtype=np.float32)
    got = rules.to_elevation_units(grid, 10)
    assert got.dtype == np.float32
    assert got[0, 0] == np.float32(17.5) and got[0, 1] == np.float32(-9999.0)
    # A value that would land on the nodata value keeps a value next to it.
    assert got[1, 0] != np.float32(-9999.0) and abs(got[1, 0] + 9999.0) < 1e-3
    assert got[1, 1] == np.float32(15.25)
    assert rules.to_elevation_units(grid, 1) is not None
    assert (rules.to_elevation_units(grid, 1) == grid).all()


@pytest.mark.parametrize("extent, size", [
    ((5.75, 49.45, 6.520343, 50.177381), 0.0077),  # the shipped example
    ((0.0, 0.0, 1.0, 0.5), 0.01),
    ((-180.0, -90.0, 180.0, 90.0), 3.6),
    ((10.0, 10.0, 10.000123456, 10.0), 1.23e-6),
])
def test_default_pixel_size_is_a_hundredth_of_the_longer_side(extent, size):
    assert rules.default_pixel_size(rules.Extent(*extent)) == pytest.approx(size, rel=1e-12)


def test_default_pixel_size_needs_an_extent():
    with pytest.raises(ValueError, match="single point"):
        rules.default_pixel_size(rules.Extent(5.0, 50.0, 5.0, 50.0))


@pytest.mark.parametrize("extent, size, rows, cols, want", [
    # GDAL's cells: as many as fit, rounded to the nearest; nodes at centres.
    ((0.0, 0.0, 1.0, 0.5), 0.1, 0, 0, (0.45, 0.05, 0.1, 0.1, 5, 10)),
    ((0.0, 0.0, 1.04, 0.56), 0.1, 0, 0, (0.51, 0.05, 0.1, 0.1, 6, 10)),
    ((-1.0, 0.0, 0.06, 0.5), 0.1, 0, 0, (0.45, -0.95, 0.1, 0.1, 5, 11)),
    ((0.0, 0.0, 1.0, 0.5), 0.0, 0, 0, (0.495, 0.005, 0.01, 0.01, 50, 100)),
    ((0.0, 0.0, 1.0, 0.5), 0.0, 4, 8, (0.4375, 0.0625, 0.125, 0.125, 4, 8)),
])
def test_grid_geometry_follows_gdal_cells(extent, size, rows, cols, want):
    g = rules.grid_geometry(rules.Extent(*extent), size, rows, cols)
    got = (g.north, g.west, g.dlat, g.dlon, g.rows, g.cols)
    assert got[4:] == want[4:]
    assert got[:4] == pytest.approx(want[:4], abs=1e-12)


@pytest.mark.parametrize("extent, size, rows, cols, why", [
    ((1.0, 0.0, 0.0, 1.0), 0.1, 0, 0, "not a box"),
    ((0.0, 80.0, 1.0, 91.0), 0.1, 0, 0, "outside -90 to 90"),
    ((0.0, 0.0, 1.0, 1.0), 0.0, 3, 0, "both the rows and the columns"),
    ((0.0, 0.0, 1.0, 0.1), 0.1, 0, 0, "at least 2"),
    ((0.0, 0.0, 0.0, 1.0), 0.0, 2, 2, "no width or height"),
])
def test_grid_geometry_refuses_what_cannot_be_a_grid(extent, size, rows, cols, why):
    with pytest.raises(ValueError, match=why):
        rules.grid_geometry(rules.Extent(*extent), size, rows, cols)
