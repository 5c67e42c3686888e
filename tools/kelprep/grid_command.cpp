#include "grid_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// The nearest float32 at or above x.
float float_at_or_above(double x) {
  float f = float(x);
  if (double(f) < x) f = std::nextafter(f, INFINITY);
  return f;
}

// One direction of the grid: lines start at `first` and step by `step`
// towards `far` (direction +1 eastwards, -1 southwards).
struct Axis {
  float first;
  double far;
  int direction;
};

// The last line as kelvane derives it: first +/- (n - 1) * step in double,
// stored as float32.
float last_line(const Axis& a, float step, int32_t n) {
  return float(double(a.first) + a.direction * double(n - 1) * double(step));
}

bool covers(const Axis& a, float step, int32_t n) {
  const double last = last_line(a, step, n);
  return a.direction > 0 ? last >= a.far : last <= a.far;
}

double span(const Axis& a) {
  return std::fabs(a.far - double(a.first));
}

// The fewest nodes that reach the far edge at the given spacing, or
// limit + 1 when more than limit nodes would be needed.
int32_t count_for_spacing(const Axis& a, float step, int32_t limit) {
  const double lines = std::ceil(span(a) / step);
  if (!(lines < limit)) return limit + 1;
  // The quotient is only an estimate: the last line is rounded to float32,
  // which may bring it to the edge one node earlier or later.
  int32_t n = std::max(int32_t(lines) + 1, int32_t(2));
  while (!covers(a, step, n)) ++n;
  while (n > 2 && covers(a, step, n - 1)) --n;
  return n;
}

// A float32 spacing at which n nodes reach the far edge: the spacing of the
// span divided into n - 1 steps, rounded up, and raised by float32 steps until
// the last line reaches.
float spacing_for_count(const Axis& a, int32_t n) {
  float step = float_at_or_above(span(a) / (n - 1));
  while (!covers(a, step, n)) step = std::nextafter(step, INFINITY);
  return step;
}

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
                  std::string* error) {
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
  const Axis lat_axis{g.upper_left_lat, double(float(e.lat_min)), -1};
  const Axis lon_axis{g.upper_left_lon, double(float(e.lon_max)), +1};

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
  *grid = g;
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
