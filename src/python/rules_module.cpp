// The submodule kelvane._kelvane.rules: the rules around the engine that
// every front end shares (kelvane/elevations.h, grid_placement.h,
// contour_lines.h, border_fit.h, node_fill.h), for numpy arrays. The package's
// kelvane.rules (python/kelvane/rules.py) shapes the arguments and results.
// A rule's refusal is a kelvane.SettingsError (a ValueError) with the rule's
// message.
#include "rules_module.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "file_names.h"
#include "kelvane/border_fit.h"
#include "kelvane/contour_lines.h"
#include "kelvane/elevations.h"
#include "kelvane/grid_placement.h"
#include "kelvane/node_fill.h"

namespace py = pybind11;

namespace kelvane {

namespace {

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;
using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Int32Array = py::array_t<int32_t, py::array::c_style | py::array::forcecast>;
using Int64Array = py::array_t<int64_t, py::array::c_style | py::array::forcecast>;

// Copies the points into a new array, one row per point with latitude in column 0 and longitude in
// column 1, the layout points_of reads back. An empty line gives shape (0, 2), so the second
// dimension is 2 whatever the length.
py::array_t<float> points_array(const std::vector<ContourPoint>& points) {
  py::array_t<float> a({py::ssize_t(points.size()), py::ssize_t(2)});
  auto m = a.mutable_unchecked<2>();
  for (size_t i = 0; i < points.size(); ++i) {
    m(py::ssize_t(i), 0) = points[i].lat;
    m(py::ssize_t(i), 1) = points[i].lon;
  }
  return a;
}

// The inverse of points_array. FloatArray has already converted other number types and strided
// input to contiguous float32, so only the shape is left to test. The column test matters because
// unchecked<2>() does not check indices when it reads columns 0 and 1.
std::vector<ContourPoint> points_of(const FloatArray& a) {
  if (a.ndim() != 2 || a.shape(1) != 2)
    throw py::value_error("a line is an array of shape (n, 2) of latitude, longitude");
  std::vector<ContourPoint> points(size_t(a.shape(0)));
  auto r = a.unchecked<2>();
  for (size_t i = 0; i < points.size(); ++i)
    points[i] = {r(py::ssize_t(i), 0), r(py::ssize_t(i), 1)};
  return points;
}

// Lines as flat arrays: points (n, 2) of latitude, longitude, line k from
// starts[k] to starts[k + 1], values one per line (or none: all 0).
std::vector<ContourLine> lines_of(const FloatArray& points, const Int64Array& starts,
                                  const Int32Array& values) {
  // These tests guard the raw pointer reads below. starts needs at least one entry because the
  // line count is its size minus one; starts of {0} means no lines. With 5 points, starts {0, 3,
  // 5} and values {100, 200} give one line of 3 points and one of 2.
  if (points.ndim() != 2 || points.shape(1) != 2 || starts.ndim() != 1 || starts.size() < 1 ||
      (values.size() != 0 && values.size() + 1 != starts.size()))
    throw py::value_error("the contour arrays do not fit together");
  const size_t n = size_t(starts.size() - 1);
  const int64_t* s = starts.data();
  const int64_t total = int64_t(points.shape(0));
  const float* p = points.data();
  std::vector<ContourLine> lines(n);
  for (size_t k = 0; k < n; ++k) {
    // Tested for each line before its points are read. Equal neighbours are allowed and give an
    // empty line, which callers that need a point must refuse themselves. Points before starts[0]
    // or after the last entry are ignored, since no line covers them.
    if (s[k] < 0 || s[k] > s[k + 1] || s[k + 1] > total)
      throw py::value_error("the contour arrays do not fit together");
    if (values.size() != 0) lines[k].attribute = values.data()[k];
    // The array is row-major, so point i has its latitude at p[2 * i] and its longitude at p[2 * i
    // + 1].
    for (int64_t i = s[k]; i < s[k + 1]; ++i) lines[k].points.push_back({p[2 * i], p[2 * i + 1]});
  }
  return lines;
}

py::tuple extent_tuple(const GeoExtent& e) {
  return py::make_tuple(e.lon_min, e.lat_min, e.lon_max, e.lat_max);
}

// Reads the order that extent_tuple writes. The four values fill GeoExtent by position, so a
// change in the order of its members has to be matched here.
GeoExtent extent_of_tuple(const py::sequence& t) {
  if (py::len(t) != 4) throw py::value_error("an extent is (west, south, east, north)");
  return {t[0].cast<double>(), t[1].cast<double>(), t[2].cast<double>(), t[3].cast<double>()};
}

// A placed grid: the raster grid (left, top, dlon, dlat, nlon, nlat), the
// program's float32 grid (north, west, dlat, dlon, rows, cols) and whether
// its positions need the exact switch, or were snapped.
py::dict grid_dict(const ComposedGrid& g) {
  // The two tuples order their axes differently: raster puts longitude before latitude in its
  // steps and counts, kelvane the other way round. A grid of 40 rows and 70 columns thus ends in
  // 70, 40 in the first and in 40, 70 in the second. grid_of_dict depends on exactly these
  // positions.
  py::dict d;
  const RasterGrid& r = g.raster;
  const GridGeometry& k = g.kelvane;
  d["raster"] = py::make_tuple(r.left, r.top, r.dlon, r.dlat, r.nlon, r.nlat);
  d["kelvane"] = py::make_tuple(k.upper_left_lat, k.upper_left_lon, k.dlat, k.dlon, k.nlat, k.nlon);
  d["exact_positions"] = needs_exact_positions(g.snapping);
  d["snapped"] =
      g.snapping.lat.fix == PositionFix::snapped || g.snapping.lon.fix == PositionFix::snapped;
  return d;
}

// Restores the two grids but not the snapping, which stays at its default; a caller that needs the
// two flags must take them from the dict. The kelvane values were float32 before they became
// Python floats, so casting them back to float loses nothing.
ComposedGrid grid_of_dict(const py::dict& d) {
  const py::tuple r = d["raster"].cast<py::tuple>();
  const py::tuple k = d["kelvane"].cast<py::tuple>();
  if (r.size() != 6 || k.size() != 6) throw py::value_error("not a placed grid");
  ComposedGrid g;
  g.raster = {r[0].cast<double>(), r[1].cast<double>(),  r[2].cast<double>(),
              r[3].cast<double>(), r[4].cast<int32_t>(), r[5].cast<int32_t>()};
  g.kelvane = {k[0].cast<float>(), k[1].cast<float>(),   k[2].cast<float>(),
               k[3].cast<float>(), k[4].cast<int32_t>(), k[5].cast<int32_t>()};
  return g;
}

// kelvane.SettingsError (a ValueError), the type of a rule's refusal; set
// when the submodule is bound, and kept for the life of the process, as the
// module's own types are.
PyObject* settings_error = nullptr;

// Sets the Python error first, because error_already_set captures the pending error when it is
// constructed. The caller must hold the GIL. It does not return, so code after a failed rule can
// rely on the rule's results.
[[noreturn]] void refuse(const std::string& message) {
  PyErr_SetString(settings_error ? settings_error : PyExc_ValueError, message.c_str());
  throw py::error_already_set();
}

}  // namespace

// SettingsError has to be on the parent module before this runs; otherwise refusals are raised as
// plain ValueError.
void bind_rules(py::module_& parent) {
  py::module_ m = parent.def_submodule("rules", "The rules that every front end shares.");
  if (py::hasattr(parent, "SettingsError")) {
    settings_error = parent.attr("SettingsError").ptr();
    // ptr() only lends the reference held by the temporary attribute object. The extra count keeps
    // the class alive for the raw pointer in settings_error.
    Py_INCREF(settings_error);
  }
  m.attr("MAX_LINE_POINTS") = max_line_points;
  m.attr("MAX_DATA_SET_LINES") = max_data_set_lines;
  m.attr("MAX_ELEVATION_DECIMALS") = max_elevation_decimals;
  m.attr("MAX_SCALED_ELEVATION") = max_scaled_elevation;
  m.attr("MAX_GRID_LINES") = kelvane_max_nlat;
  m.attr("BORDER_CROSSINGS_NEEDED") = border_crossings_needed;
  m.attr("FILL_DISTANCE") = fill_distance;

  m.def("elevation_scale", [](const std::vector<double>& elevations) {
    const ElevationScale s = choose_elevation_scale(elevations);
    py::dict d;
    d["decimals"] = s.decimals;
    d["limited"] = s.limited;
    d["by_float32"] = s.by_float32;
    d["max_error"] = s.max_error;
    d["worst"] = s.worst;
    return d;
  });
  m.def("decimal_factor", &decimal_factor);
  m.def("contour_value", [](double value, double factor) {
    int32_t attribute = 0;
    std::string why;
    // The attribute is returned only after a successful conversion, since refuse leaves the
    // function by an exception.
    if (!elevation_to_attribute(value, factor, &attribute, &why)) refuse(why);
    return attribute;
  });
  m.def("parse_number", [](const std::string& text) -> py::object {
    double v = 0.0;
    // Text that is not a number gives None instead of an exception, which keeps it distinct from a
    // parsed 0.0.
    if (!parse_number(text, &v)) return py::none();
    return py::float_(v);
  });
  m.def("to_elevation_units", [](const FloatArray& values, int decimals) {
    // The conversion works in place, and values may share the caller's own buffer when that is
    // already contiguous float32. Copying first keeps the caller's array unchanged.
    py::array_t<float> out(values.request().shape);
    std::copy(values.data(), values.data() + values.size(), out.mutable_data());
    to_elevation_units(out.mutable_data(), size_t(out.size()), decimals);
    return out;
  });
  m.def("zscale_text", &zscale_text);
  m.def("zscale_decimals", &zscale_decimals);
  m.def("data_set_decimals",
        [](const py::object& base) { return data_set_decimals(file_name_of(base)); });

  // Mind the change of order: the input is longitude first, in double precision, while the pieces
  // come back latitude first in float32, as points_array writes them.
  m.def("split_at_antimeridian", [](const DoubleArray& lonlat, double seam) {
    if (lonlat.ndim() != 2 || lonlat.shape(1) != 2)
      throw py::value_error("a line is an array of shape (n, 2) of longitude, latitude");
    std::vector<LonLat> line(size_t(lonlat.shape(0)));
    auto r = lonlat.unchecked<2>();
    for (size_t i = 0; i < line.size(); ++i) line[i] = {r(py::ssize_t(i), 0), r(py::ssize_t(i), 1)};
    py::list pieces;
    for (const std::vector<ContourPoint>& piece : split_at_antimeridian(line, seam))
      pieces.append(points_array(piece));
    return pieces;
  });
  m.def("longitude_seam", &longitude_seam);
  m.def(
      "split_long_line",
      [](const FloatArray& points, int32_t max_points) {
        // A piece of one point would hold no segment, so smaller limits are refused before the
        // library is called.
        if (max_points < 2) throw py::value_error("max_points is at least 2");
        ContourLine line;
        line.points = points_of(points);
        py::list pieces;
        for (const ContourLine& piece : split_long_lines({line}, max_points))
          pieces.append(points_array(piece.points));
        return pieces;
      },
      py::arg("points"), py::arg("max_points") = max_line_points);
  // Returns None both when there are no lines and when the data do not lie on both sides of the
  // antimeridian. Otherwise the result is a pair of extents, in the form both_sides_message takes.
  m.def("antimeridian_sides", [](const FloatArray& points, const Int64Array& starts) -> py::object {
    // The empty values array leaves the attributes unset; only the positions matter for the
    // extents.
    const std::vector<ContourLine> lines = lines_of(points, starts, Int32Array());
    for (const ContourLine& l : lines)
      if (l.points.empty()) throw py::value_error("every line needs a point");
    if (lines.empty()) return py::none();
    const AntimeridianSides s = antimeridian_sides(lines);
    if (!s.both) return py::none();
    return py::make_tuple(extent_tuple(s.up_to_180), extent_tuple(s.from_minus_180));
  });
  m.def("both_sides_message", [](const py::sequence& up_to_180, const py::sequence& from_minus_180,
                                 const std::string& option) {
    AntimeridianSides s;
    // The two extents are given only when data lie on both sides, so the flag is set here and not
    // passed in.
    s.both = true;
    s.up_to_180 = extent_of_tuple(up_to_180);
    s.from_minus_180 = extent_of_tuple(from_minus_180);
    return both_sides_message(s, option);
  });
  m.def("check_extent_longitudes", [](const py::sequence& extent, const std::string& program) {
    std::string error;
    if (!check_extent_longitudes(extent_of_tuple(extent), program, &error)) refuse(error);
  });

  // sizing: "automatic", "spacing" (dlon, dlat) or "node_count" (nlon, nlat).
  m.def("compose_grid",
        [](const py::sequence& extent, const std::string& sizing, double dlon, double dlat,
           int32_t nlon, int32_t nlat, bool tap, bool snap, bool planar) {
          GridRequest r;
          // Any text other than the two names compared here selects automatic sizing, without an
          // error.
          r.sizing = sizing == "spacing"      ? GridSizing::spacing
                     : sizing == "node_count" ? GridSizing::node_count
                                              : GridSizing::automatic;
          // All four numbers are copied whatever the sizing.
          r.dlon = dlon;
          r.dlat = dlat;
          r.nlon = nlon;
          r.nlat = nlat;
          r.tap = tap;
          r.snap = snap;
          r.planar = planar;
          ComposedGrid g;
          std::string error;
          if (!compose_grid(extent_of_tuple(extent), r, &g, &error)) refuse(error);
          return grid_dict(g);
        });
  // Starts from a finished raster grid where compose_grid starts from an extent. Only snap is
  // taken from the caller; the other fields of the request keep their defaults. The result has the
  // same form as compose_grid's, so fit_border accepts either.
  m.def("place_grid", [](const py::sequence& raster, bool snap) {
    if (py::len(raster) != 6)
      throw py::value_error("a raster grid is (left, top, dlon, dlat, nlon, nlat)");
    // Same order as the "raster" tuple of grid_dict, which can therefore be passed straight back
    // in.
    const RasterGrid g{raster[0].cast<double>(),  raster[1].cast<double>(),
                       raster[2].cast<double>(),  raster[3].cast<double>(),
                       raster[4].cast<int32_t>(), raster[5].cast<int32_t>()};
    GridRequest r;
    r.snap = snap;
    ComposedGrid c;
    std::string error;
    if (!place_kelvane_grid(g, r, &c, &error)) refuse(error);
    return grid_dict(c);
  });
  m.def("fit_border",
        [](const FloatArray& points, const Int64Array& starts, const py::dict& grid, bool may_inset,
           const std::string& option, const std::string& remedy, bool planar) {
          // The lines and the grid are copied into C++ objects while the GIL is still held, so the
          // fit itself needs no Python object.
          const std::vector<ContourLine> lines = lines_of(points, starts, Int32Array());
          ComposedGrid g = grid_of_dict(grid);
          BorderInset inset;
          std::string error;
          bool fitted = false;
          {
            // Inside this block no Python object may be touched, grid included. The block ends
            // before refuse and grid_dict, which both need the GIL again.
            py::gil_scoped_release release;
            fitted = fit_border(lines, may_inset, option, remedy, &g, &inset, &error,
                                planar ? Coordinates::planar : Coordinates::geographic);
          }
          if (!fitted) refuse(error);
          py::dict d = grid_dict(g);
          // g was rebuilt without its snapping, so the flags grid_dict has just derived are only
          // defaults. The ones from the caller's dict replace them.
          d["exact_positions"] = grid["exact_positions"];
          d["snapped"] = grid["snapped"];
          return py::make_tuple(d, py::make_tuple(inset.north, inset.south, inset.west, inset.east),
                                inset_report(inset));
        });

  // The fill's plan of a grid (rows, cols): the kind of every node (uint8,
  // FillKind's values) and its counts; and GDAL's fill of it taken as planned.
  m.def("plan_node_fill", [](const FloatArray& values, float nodata) {
    // The array's shape is (rows, cols), but the library takes the column count first, so the two
    // are named before the call.
    if (values.ndim() != 2) throw py::value_error("a grid is an array of shape (rows, cols)");
    const int32_t rows = int32_t(values.shape(0)), cols = int32_t(values.shape(1));
    const NodeFill plan = plan_node_fill(values.data(), cols, rows, nodata);
    py::array_t<uint8_t> kind({py::ssize_t(rows), py::ssize_t(cols)});
    // Writing through this cast needs FillKind to be one byte wide, and plan.kind to hold one
    // entry per node of the rows by cols array.
    std::copy(plan.kind.begin(), plan.kind.end(), reinterpret_cast<FillKind*>(kind.mutable_data()));
    return py::make_tuple(kind, plan.inside, plan.beyond, plan.out_of_reach, plan.widest_hole,
                          plan.search_distance);
  });
  m.def("keep_planned_fill",
        [](const py::array_t<uint8_t, py::array::c_style | py::array::forcecast>& kind,
           const FloatArray& filled, float nodata) {
          if (kind.size() != filled.size() || kind.ndim() != 2 || filled.ndim() != 2)
            throw py::value_error("the plan and the filled grid differ in shape");
          // Only the kinds are rebuilt from Python; the plan's counts and distances keep their
          // defaults. The counts returned below come from keep_planned_fill.
          NodeFill plan;
          const uint8_t* k = kind.data();
          for (py::ssize_t i = 0; i < kind.size(); ++i) {
            // Tested before the cast to FillKind. The test works only while out_of_reach is the
            // highest value of the enumeration.
            if (k[i] > uint8_t(FillKind::out_of_reach)) throw py::value_error("not a fill plan");
            plan.kind.push_back(FillKind(k[i]));
          }
          // The fill is edited in place, so it works on a copy and the caller's filled grid stays
          // as it was.
          py::array_t<float> out({filled.shape(0), filled.shape(1)});
          std::copy(filled.data(), filled.data() + filled.size(), out.mutable_data());
          const FillCounts c = keep_planned_fill(plan, out.mutable_data(), nodata);
          return py::make_tuple(out, c.inside, c.beyond, c.without_value);
        });
}

}  // namespace kelvane
