#include "kelvane/border_fit.h"

#include <cstdio>
#include <optional>

namespace kelvane {

namespace {

std::string plural(int64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One direction of the grid: its lines' positions as kelvane derives them
// (first -/+ i * step in double, stored as float32) and their crossings.
struct Lines {
  float first;
  float step;
  int direction;  // -1: rows stepping south, +1: columns stepping east
  int32_t count;
  const std::function<int(float)>& crossings;
  const char* near_edge;  // "north" or "west"
  const char* far_edge;   // "south" or "east"
  const char* kind;       // "latitude" or "longitude"
  // A planar grid's lines are named as rows or columns at their nodes' y or
  // x in the raster grid: the offsets mean nothing to the user.
  bool planar;
  double node0;            // with planar: the coordinate of line 0's nodes
  double step_coordinate;  // with planar: the raster spacing, signed

  // Where line i lies, as the messages name it.
  std::string where(int32_t i) const {
    if (!planar) return float_argument(at(i));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", node0 + double(i) * step_coordinate);
    return std::string(direction < 0 ? "y " : "x ") + buf;
  }
  // "latitude line" or "row", with "s" for many.
  std::string line_word(bool many) const {
    if (planar) return direction < 0 ? (many ? "rows" : "row") : (many ? "columns" : "column");
    return std::string(kind) + (many ? " lines" : " line");
  }

  float at(int32_t i) const {
    return direction < 0 ? float(double(first) - double(i) * double(step))
                         : float(double(i) * double(step) + double(first));
  }
  bool enough(int32_t i) const { return crossings(at(i)) >= border_crossings_needed; }
  // The first line from the near (or far) side that crosses enough.
  std::optional<int32_t> first_enough(bool from_far) const {
    for (int32_t k = 0; k < count; ++k) {
      const int32_t i = from_far ? count - 1 - k : k;
      if (enough(i)) return k;
    }
    return std::nullopt;
  }
};

std::string failure(const Lines& l, bool far, const std::string& option,
                    const std::string& remedy) {
  const int32_t i = far ? l.count - 1 : 0;
  const int n = l.crossings(l.at(i));
  std::string m = option + ": the " + (far ? l.far_edge : l.near_edge) + " edge of the grid, " +
                  (l.planar ? "" : std::string(l.kind) + " ") + l.where(i) + ", crosses " +
                  plural(n, "contour line", "contour lines") + "; the spline border needs " +
                  std::to_string(border_crossings_needed) + " on every edge. ";
  const std::optional<int32_t> from_near = l.first_enough(false);
  if (!from_near) {
    int most = 0;
    for (int32_t k = 0; k < l.count; ++k) most = std::max(most, l.crossings(l.at(k)));
    return m + "No " + l.line_word(false) + " of the grid crosses " +
           std::to_string(border_crossings_needed) + " or more (at most " + std::to_string(most) +
           "): leave out " + option;
  }
  const int32_t last = l.count - 1 - *l.first_enough(true);
  m += "The " + l.line_word(true) + " of the grid that cross " +
       std::to_string(border_crossings_needed) + " or more reach from " + l.where(*from_near) +
       " to " + l.where(last) + ": ";
  return m + remedy;
}

}  // namespace

bool fit_border(const CrossingCounts& counts, bool may_inset, const std::string& remedy,
                ComposedGrid* grid, BorderInset* inset, std::string* error) {
  return fit_border(counts, may_inset, "-border", remedy, grid, inset, error);
}

bool fit_border(const CrossingCounts& counts, bool may_inset, const std::string& option,
                const std::string& remedy, ComposedGrid* grid, BorderInset* inset,
                std::string* error, Coordinates coordinates) {
  *inset = BorderInset{};
  const bool planar = coordinates == Coordinates::planar;
  for (;;) {
    GridGeometry& k = grid->kelvane;
    const RasterGrid& g = grid->raster;
    const Lines rows{k.upper_left_lat, k.dlat,  -1,         k.nlat, counts.at_latitude,
                     "north",          "south", "latitude", planar, g.top - g.dlat / 2.0,
                     -g.dlat};
    const Lines columns{k.upper_left_lon,
                        k.dlon,
                        +1,
                        k.nlon,
                        counts.at_longitude,
                        "west",
                        "east",
                        "longitude",
                        planar,
                        g.left + g.dlon / 2.0,
                        g.dlon};
    // The edges in the order kelvane meets them: lat0, lat1, lon0, lon1.
    const bool north = rows.enough(0), south = rows.enough(rows.count - 1);
    const bool west = columns.enough(0), east = columns.enough(columns.count - 1);
    if (north && south && west && east) return true;

    // Rows first, as kelvane meets the latitude edges first.
    const bool on_rows = !(north && south);
    const Lines& l = on_rows ? rows : columns;
    const bool near_ok = on_rows ? north : west;
    const bool far_ok = on_rows ? south : east;
    const std::optional<int32_t> from_near = l.first_enough(false);
    if (!may_inset || !from_near) {
      *error = failure(l, near_ok, option, remedy);
      return false;
    }
    // Move the failing sides of this direction in to the first lines that
    // cross enough; the lines between keep their positions.
    const int32_t near_cut = near_ok ? 0 : *from_near;
    const int32_t far_cut = far_ok ? 0 : *l.first_enough(true);
    const int32_t remaining = l.count - near_cut - far_cut;
    RasterGrid& r = grid->raster;
    if (l.direction < 0) {
      k.upper_left_lat = l.at(near_cut);
      k.nlat = remaining;
      r.top -= near_cut * r.dlat;
      r.nlat = remaining;
      inset->north += near_cut;
      inset->south += far_cut;
    } else {
      k.upper_left_lon = l.at(near_cut);
      k.nlon = remaining;
      r.left += near_cut * r.dlon;
      r.nlon = remaining;
      inset->west += near_cut;
      inset->east += far_cut;
    }
  }
}

std::string inset_report(const BorderInset& inset) {
  if (!inset.any()) return "";
  std::string sides;
  const auto side = [&](int32_t n, const char* one, const char* many, const char* where) {
    if (n == 0) return;
    if (!sides.empty()) sides += ", ";
    sides += plural(n, one, many) + " on the " + where;
  };
  side(inset.north, "row", "rows", "north");
  side(inset.south, "row", "rows", "south");
  side(inset.west, "column", "columns", "west");
  side(inset.east, "column", "columns", "east");
  return "Border:     grid inset by " + sides + ", so that every edge crosses " +
         std::to_string(border_crossings_needed) + " contour lines or more\n";
}

bool fit_border(const std::vector<ContourLine>& lines, bool may_inset, const std::string& option,
                const std::string& remedy, ComposedGrid* grid, BorderInset* inset,
                std::string* error, Coordinates coordinates) {
  const EdgeCrossings crossings(lines);
  const CrossingCounts counts{[&](float lat) { return crossings.at_latitude(lat); },
                              [&](float lon) { return crossings.at_longitude(lon); }};
  return fit_border(counts, may_inset, option, remedy, grid, inset, error, coordinates);
}

}  // namespace kelvane
