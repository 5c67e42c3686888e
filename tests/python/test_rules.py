"""kelvane.rules: the rules that kelprep, the QGIS plugin and Python share."""

import math

import numpy as np
import pytest

from kelvane import _kelvane, rules


@pytest.mark.parametrize("n, max_points, pieces", [
    (5, 5, [(0, 5)]),
    (6, 5, [(0, 5), (4, 6)]),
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


@pytest.mark.parametrize("elevations, factor, limited, by_float32, largest_error", [
    ([150.0, 175.0, -25.0], 1, False, False, 0.0),
    ([], 1, False, False, 0.0),
    ([2.5, 5.0, 7.5], 10, False, False, 0.0),
    ([0.1, 0.2, 0.3], 10, False, False, 0.0),
    ([float(np.float32(2.3)), 4.0], 10, False, False, 0.0),  # a decimal stored as float32
    ([1.25, 100.0], 100, False, False, 0.0),
    ([0.001], 1000, False, False, 0.0),
    ([0.0004, 1.0], 1000, True, False, 0.0004),  # beyond three decimals: rounded
    # Times 100 would pass 2^24, where float32 loses whole numbers.
    ([200000.125, 100.0], 10, True, True, 0.025),
    ([math.nan, 2.5], 10, False, False, 0.0),  # not finite: refused by contour_value
])
def test_elevation_scale_is_the_smallest_power_of_ten_that_keeps_them(
        elevations, factor, limited, by_float32, largest_error):
    s = rules.elevation_scale(elevations)
    assert (s.factor, s.limited, s.by_float32) == (factor, limited, by_float32)
    assert s.max_error == pytest.approx(largest_error, abs=1e-9)
    for v in elevations:
        if math.isfinite(v):
            assert abs(rules.contour_value(v, s.factor)) <= rules.MAX_SCALED_ELEVATION


@pytest.mark.parametrize("elevation, factor, value, why", [
    (150.0, 1, 150, None),
    (2.5, 1, 3, None),  # halves away from zero, as C's round
    (-2.5, 1, -3, None),
    (0.49999999999999994, 1, 0, None),
    (17.5, 10, 175, None),
    (-999.9, 10, None, "becomes -9999"),
    (-9999.0, 1, None, "becomes -9999"),
    (3e9, 1, None, "outside the 32-bit integer range"),
    (math.inf, 1, None, "not a finite number"),
    (math.nan, 1, None, "not a finite number"),
])
def test_elevations_become_int32_contour_values(elevation, factor, value, why):
    if why is None:
        assert rules.contour_value(elevation, factor) == value
    else:
        with pytest.raises(ValueError, match=why):
            rules.contour_value(elevation, factor)


@pytest.mark.parametrize("text, number", [
    ("12.5", 12.5), (" -3 ", -3.0), ("1e400", None), ("12 m", None), ("", None)])
def test_text_elevations_read_as_whole_numbers(text, number):
    assert rules.parse_number(text) == number
    assert math.isnan(rules.parse_number("nan"))


def test_grid_comes_back_in_the_elevations_units_with_nodata_kept():
    grid = np.array([[175.0, -9999.0], [-99990.0, 152.5]], dtype=np.float32)
    got = rules.to_elevation_units(grid, 1)
    assert got.dtype == np.float32 and got.shape == (2, 2)
    assert got[0, 0] == np.float32(17.5) and got[0, 1] == np.float32(-9999.0)
    # A value that would land on the nodata value keeps a value next to it.
    assert got[1, 0] != np.float32(-9999.0) and abs(got[1, 0] + 9999.0) < 1e-3
    assert got[1, 1] == np.float32(15.25)
    assert (rules.to_elevation_units(grid, 0) == grid).all()


@pytest.mark.parametrize("decimals, text", [(0, ""), (1, "0.1\n"), (2, "0.01\n"), (3, "0.001\n")])
def test_zscale_records_the_factor(tmp_path, decimals, text):
    assert rules.zscale_text(decimals) == text
    base = tmp_path / "hills"
    assert rules.data_set_decimals(base) == 0
    (tmp_path / "hills.zscale").write_text(text or "garbage\n")
    assert rules.data_set_decimals(base) == decimals
    # The grid's .vrt carries the scale, as the program writes it.
    plain = _kelvane.vrt_sidecar(50, 5, 0.5, 0.5, 3, 4, 0.5, "out")
    vrt = _kelvane.vrt_sidecar(50, 5, 0.5, 0.5, 3, 4, 0.5, "out", decimals)
    scale = f"    <Scale>{text.strip()}</Scale>\n" if decimals else ""
    nodata = "    <NoDataValue>-9999</NoDataValue>\n"
    assert vrt == plain.replace(nodata, nodata + scale)


@pytest.mark.parametrize("bounds, res, shape, tap, geotransform, size", [
    # The shipped example's extent: 1/100 of the longer side, three digits.
    ((5.75, 49.45, 6.520343, 50.177381), None, None, False,
     (5.75, 0.0077, 0, 50.177381, 0, -0.0077), (94, 100)),
    # gdalwarp's cells: as many as fit, rounded to the nearest.
    ((0.0, 0.0, 1.04, 0.56), 0.1, None, False, (0.0, 0.1, 0, 0.56, 0, -0.1), (6, 10)),
    ((0.0, 0.0, 1.04, 0.56), 0.1, None, True, (0.0, 0.1, 0, 0.6000000000000001, 0, -0.1),
     (6, 11)),
    ((0.0, 0.0, 1.0, 0.5), None, (4, 8), False, (0.0, 0.125, 0, 0.5, 0, -0.125), (4, 8)),
    ((-180.0, -90.0, 180.0, 90.0), None, None, False, (-180.0, 3.6, 0, 90.0, 0, -3.6),
     (50, 100)),
])
def test_grids_are_placed_as_gdalwarp_places_them(bounds, res, shape, tap, geotransform, size):
    g = rules.place_grid(bounds, res=res, shape=shape, tap=tap)
    assert g.geotransform == pytest.approx(geotransform, rel=1e-15, abs=1e-15)
    assert (g.rows, g.cols) == size
    # The engine's nodes: the float32 cell centres.
    assert g.north == np.float32(g.geotransform[3] + g.geotransform[5] / 2)
    assert g.west == np.float32(g.geotransform[0] + g.geotransform[1] / 2)


def test_a_raster_grid_keeps_its_float64_geotransform_exactly():
    gt = (5.7, 0.0013, 0.0, 50.2, 0.0, -0.0011)
    g = rules.place_raster_grid(gt, 300, 200)
    assert g.geotransform == gt and (g.rows, g.cols) == (200, 300)
    assert g.exact_positions  # 0.0013 is no binary fraction: stepping drifts
    assert not rules.place_raster_grid((0.0, 0.25, 0, 1.0, 0, -0.25), 4, 4).exact_positions


@pytest.mark.parametrize("bounds, why", [
    ((1.0, 0.0, 0.0, 1.0), "is not a box"),
    ((0.0, 80.0, 1.0, 91.0), "outside -90 to 90"),
    ((5.0, 50.0, 5.0, 50.0), "a single point"),
])
def test_grids_that_cannot_be_are_refused(bounds, why):
    with pytest.raises(ValueError, match=why):
        rules.place_grid(bounds)
    with pytest.raises(ValueError, match="more nodes than kelvane holds"):
        rules.place_grid((0, 0, 1, 1), shape=(1000001, 10))


def test_lines_across_the_antimeridian_are_cut_and_one_grid_cannot_span_them():
    pieces = rules.split_at_antimeridian([(179.0, -17.0), (-179.0, -18.0)])
    assert [p.tolist() for p in pieces] == [
        [[-17.0, 179.0], [-17.5, 180.0]],
        [[-17.5, -180.0], [-18.0, -179.0]]]
    message = rules.antimeridian_refusal(pieces, "-te")
    assert message == (
        "the lines lie on both sides of the antimeridian (longitude 180 = -180), and a grid "
        "cannot span it: give -te for the side to grid, -te 179 -17.5 180 -17 or "
        "-te -180 -18 -179 -17.5 (the lines of the other side then lie outside the grid)")
    assert "EXTENT=179,180,-17.5,-17 [EPSG:4326] or" in rules.antimeridian_refusal(pieces,
                                                                                   "EXTENT")
    assert rules.antimeridian_refusal(pieces[:1], "-te") is None
    # A grid of 0 to 360 takes the line whole, and cuts at its own seam.
    assert rules.longitude_seam(5.0, 7.0) == 180.0
    assert rules.longitude_seam(0.25, 359.75) == 360.0
    assert [p.tolist() for p in rules.split_at_antimeridian([(179.0, -17.0), (-179.0, -18.0)],
                                                            360.0)] == [
        [[-17.0, 179.0], [-18.0, 181.0]]]
    assert [p.tolist() for p in rules.split_at_antimeridian([(-1.0, 0.0), (1.0, 2.0)], 360.0)] == [
        [[0.0, 359.0], [1.0, 360.0]], [[1.0, 0.0], [2.0, 1.0]]]
    rules.check_extent_longitudes((170.0, -20.0, 180.0, -10.0), "the plugin")
    with pytest.raises(ValueError, match="-180 to 180: a grid cannot span the antimeridian"):
        rules.check_extent_longitudes((-180.0, -20.0, 180.0001, -10.0), "the plugin")


def test_the_border_fit_insets_to_edges_that_cross_enough():
    # Squares of half-widths 2, 3 and 4 round (0, 0): the grid's edges at
    # +-4.5 cross none, its second lines at +-3.5 two, its third four.
    lines = [np.array([[h, -h], [h, h], [-h, h], [-h, -h], [h, -h]], dtype=np.float32)
             for h in (2.0, 3.0, 4.0)]
    g = rules.place_grid((-5.0, -5.0, 5.0, 5.0), res=1.0)
    with pytest.raises(ValueError) as refused:
        rules.fit_border(lines, g, False, "BORDER", "give an extent within them")
    assert str(refused.value) == (
        "BORDER: the north edge of the grid, latitude 4.5, crosses 0 contour lines; the spline "
        "border needs 3 on every edge. The latitude lines of the grid that cross 3 or more "
        "reach from 2.5 to -2.5: give an extent within them")
    fitted, report = rules.fit_border(lines, g, True, "BORDER", "")
    assert (fitted.rows, fitted.cols, fitted.north, fitted.west) == (6, 6, 2.5, -2.5)
    assert fitted.geotransform == (-3.0, 1.0, 0.0, 3.0, 0.0, -1.0)
    assert report == ("Border:     grid inset by 2 rows on the north, 2 rows on the south, "
                      "2 columns on the west, 2 columns on the east, so that every edge "
                      "crosses 3 contour lines or more\n")


def test_the_border_fit_names_a_projected_grids_rows_by_y():
    # The squares as offsets from the north-west node of a grid of 1000 m
    # cells whose node (0, 0) lies at x 500500, y 4400500 (the squares' centre
    # 4500 m east and south of it).
    lines = [np.array([[h - 4500, -h + 4500], [h - 4500, h + 4500], [-h - 4500, h + 4500],
                       [-h - 4500, -h + 4500], [h - 4500, -h + 4500]], dtype=np.float32)
             for h in (2000.0, 3000.0, 4000.0)]
    g = rules.place_grid((500000.0, 4391000.0, 510000.0, 4401000.0), res=1000.0, planar=True)
    engine = dict(g._d, kelvane=(0.0, 0.0, 1000.0, 1000.0, g.rows, g.cols))
    with pytest.raises(ValueError) as refused:
        rules.fit_border(lines, rules.PlacedGrid(engine), False, "border", "give bounds within "
                         "them", planar=True)
    assert str(refused.value) == (
        "border: the north edge of the grid, y 4400500, crosses 0 contour lines; the spline "
        "border needs 3 on every edge. The rows of the grid that cross 3 or more reach from "
        "y 4398500 to y 4393500: give bounds within them")
