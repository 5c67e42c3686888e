#include "grid_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "grid_axis.h"

namespace kelvane {

namespace {

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// kelvane reads every argument that starts with '/' as a possible switch or
// video letter, so an absolute name is handed over relative to the current
// directory, in which kelvane runs.
std::string name_argument(const std::string& name) {
  if (name.empty() || name[0] != '/') return name;
  std::error_code ec;
  const std::string relative = std::filesystem::proximate(name, ec).string();
  return ec || relative.empty() ? name : relative;
}

}  // namespace

bool compose_grid(const GeoExtent& extent, const GridRequest& request, GridGeometry* grid,
                  GridSnapping* snapping, std::string* error) {
  const GeoExtent& e = extent;
  if (!std::isfinite(e.lon_min) || !std::isfinite(e.lon_max) || !std::isfinite(e.lat_min) ||
      !std::isfinite(e.lat_max) || e.lon_min > e.lon_max || e.lat_min > e.lat_max) {
    *error = "the extent " + number(e.lon_min) + " " + number(e.lat_min) + " " + number(e.lon_max) +
             " " + number(e.lat_max) + " is not a box of lon_min lat_min lon_max lat_max";
    return false;
  }
  if (e.lat_min < -90.0 || e.lat_max > 90.0) {
    *error = "the extent's latitudes " + number(e.lat_min) + " to " + number(e.lat_max) +
             " lie outside -90 to 90";
    return false;
  }

  // kelvane holds corners and spacings as float32, so the extent is taken as
  // the float32 values nearest to its bounds: a data extent, made of float32
  // points, is kept exactly, and a typed one means what kelvane reads for it.
  GridGeometry g;
  g.upper_left_lat = float(e.lat_max);
  g.upper_left_lon = float(e.lon_min);
  const GridAxis lat_axis{g.upper_left_lat, double(float(e.lat_min)), -1};
  const GridAxis lon_axis{g.upper_left_lon, double(float(e.lon_max)), +1};

  GridRequest r = request;
  if (r.sizing == GridSizing::automatic) {
    const double side = std::max(span(lat_axis), span(lon_axis)) / 100.0;
    if (!(side > 0.0)) {
      *error = "the extent is a single point; give an extent (-te) or a spacing (-tr)";
      return false;
    }
    // Three significant digits keep the spacing readable on the command line.
    const double unit = std::pow(10.0, std::floor(std::log10(side)) - 2.0);
    r.sizing = GridSizing::spacing;
    r.dlat = r.dlon = std::round(side / unit) * unit;
  }

  if (r.sizing == GridSizing::spacing) {
    if (!(r.dlat > 0.0) || !(r.dlon > 0.0) || !std::isfinite(r.dlat) || !std::isfinite(r.dlon)) {
      *error = "the spacings must be positive numbers of degrees";
      return false;
    }
    g.dlat = float(r.dlat);
    g.dlon = float(r.dlon);
    if (!(g.dlat > 0.0f) || !(g.dlon > 0.0f)) {
      *error = "the spacings are too small for float32 degrees";
      return false;
    }
    g.nlat = count_for_spacing(lat_axis, g.dlat, kelvane_max_nlat);
    g.nlon = count_for_spacing(lon_axis, g.dlon, kelvane_max_nlon);
  } else {
    if (r.nlat < 2 || r.nlon < 2) {
      *error = "a grid needs at least 2 nodes in each direction";
      return false;
    }
    if (!(span(lat_axis) > 0.0) || !(span(lon_axis) > 0.0)) {
      *error = std::string("the extent has no ") + (span(lat_axis) > 0.0 ? "width" : "height") +
               " to divide into nodes; give an extent (-te) or a spacing (-tr)";
      return false;
    }
    g.nlat = r.nlat;
    g.nlon = r.nlon;
    g.dlat = spacing_for_count(lat_axis, g.nlat);
    g.dlon = spacing_for_count(lon_axis, g.nlon);
  }

  if (g.nlat > kelvane_max_nlat || g.nlon > kelvane_max_nlon) {
    *error = "the grid needs more nodes than kelvane holds (at most " +
             std::to_string(kelvane_max_nlat) + " latitude lines by " +
             std::to_string(kelvane_max_nlon) + " longitude lines); choose a coarser spacing";
    return false;
  }

  // The spacing to stay close to: the one asked for, or the one that the
  // node count gives.
  const bool counted = r.sizing == GridSizing::node_count;
  const double wanted_dlat = counted ? double(g.dlat) : r.dlat;
  const double wanted_dlon = counted ? double(g.dlon) : r.dlon;
  GridSnapping s;
  s.lat = fix_axis(lat_axis, wanted_dlat, {g.upper_left_lat, g.dlat, g.nlat}, counted,
                   kelvane_max_nlat, r.snap);
  s.lon = fix_axis(lon_axis, wanted_dlon, {g.upper_left_lon, g.dlon, g.nlon}, counted,
                   kelvane_max_nlon, r.snap);
  g.upper_left_lat = s.lat.lines.first;
  g.dlat = s.lat.lines.step;
  g.nlat = s.lat.lines.count;
  g.upper_left_lon = s.lon.lines.first;
  g.dlon = s.lon.lines.step;
  g.nlon = s.lon.lines.count;
  *grid = g;
  *snapping = s;
  return true;
}

std::string float_argument(float v) {
  char buf[40];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, double(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

std::vector<std::string> kelvane_arguments(const std::string& input_name,
                                           const std::string& output_name, const GridGeometry& grid,
                                           float flex, const KelvaneSwitches& switches) {
  std::vector<std::string> args{"kelvane",
                                name_argument(input_name),
                                name_argument(output_name),
                                float_argument(grid.upper_left_lat),
                                float_argument(grid.upper_left_lon),
                                float_argument(grid.dlat),
                                float_argument(grid.dlon),
                                std::to_string(grid.nlat),
                                std::to_string(grid.nlon),
                                float_argument(flex)};
  if (switches.spline_border) args.push_back("/b");
  if (switches.allow_violations) {
    args.push_back("/v");
    args.push_back("OFF");
  }
  if (switches.save_picture) args.push_back("/p");
  if (switches.exact_positions) args.push_back("/g");
  return args;
}

std::string shell_line(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty()) line += ' ';
    const bool plain = !a.empty() && a.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyz"
                                         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789+-_./,:=@%") == std::string::npos;
    if (plain) {
      line += a;
      continue;
    }
    line += '\'';
    for (char c : a) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

}  // namespace kelvane
