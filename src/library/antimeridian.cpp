#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "input/dataset_writer.h"
#include "kelvane/contour_lines.h"

namespace kelvane {

namespace {

// A point of a line followed round the globe: its longitude plus 360 times
// its turn, which changes by one at each crossing of the antimeridian, so
// that the line's longitudes run on without jumps. Kept as the pair, not the
// sum, so that every longitude handed out is the one read.
struct TurnedPoint {
  double lon;
  double lat;
  int64_t turn;
};

// The longitude of p in the frame of turn k, where a piece's longitudes lie
// within -180 to 180.
double in_frame(const TurnedPoint& p, int64_t k) {
  if (p.turn == k) return p.lon;
  return p.lon + 360.0 * double(p.turn - k);
}

// A point on the antimeridian belongs to the frames on both sides.
bool within_frame(const TurnedPoint& p, int64_t k) {
  return p.turn == k || (p.turn == k + 1 && p.lon == -180.0) || (p.turn == k - 1 && p.lon == 180.0);
}

ContourPoint point_at(double lon, double lat) {
  return {float(lat), float(lon)};
}

}  // namespace

std::vector<std::vector<ContourPoint>> split_at_antimeridian(const std::vector<LonLat>& line,
                                                             double seam) {
  std::vector<std::vector<ContourPoint>> pieces;
  if (line.empty()) return pieces;
  // The line is followed in the frame of -180 to 180 moved by shift, whose
  // edges are the seam: each longitude is moved into it, and back out at
  // the end. With the seam at 180 the shift is 0 and nothing is moved.
  const double shift = seam - 180.0;
  const auto framed = [shift](double lon) {
    if (shift == 0.0) return lon;
    double v = lon - shift;
    if (v < -180.0) v += 360.0;
    if (v > 180.0) v -= 360.0;
    return v;
  };
  const auto out = [shift](double lon) { return shift == 0.0 ? lon : lon + shift; };
  std::vector<ContourPoint> piece{point_at(out(framed(line[0].lon)), line[0].lat)};
  TurnedPoint a{framed(line[0].lon), line[0].lat, 0};
  int64_t frame = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    const double lon = framed(line[i].lon);
    const double step = lon - a.lon;
    TurnedPoint b{lon, line[i].lat, a.turn + (step > 180.0 ? -1 : step < -180.0 ? 1 : 0)};
    if (!within_frame(b, frame)) {
      // b lies beyond the seam: end the piece where the segment meets it and
      // begin the next one there, on the other side.
      const double a_lon = in_frame(a, frame);
      const double b_lon = in_frame(b, frame);
      const double edge = b_lon > 180.0 ? 180.0 : -180.0;
      const float lat = float(a.lat + (edge - a_lon) / (b_lon - a_lon) * (b.lat - a.lat));
      const ContourPoint end{lat, float(out(edge))};
      if (piece.back().lat != end.lat || piece.back().lon != end.lon) piece.push_back(end);
      if (piece.size() >= 2) pieces.push_back(std::move(piece));
      piece = {ContourPoint{lat, float(out(-edge))}};
      frame += edge > 0.0 ? 1 : -1;
    }
    piece.push_back(point_at(out(in_frame(b, frame)), b.lat));
    a = b;
  }
  if (piece.size() >= 2) pieces.push_back(std::move(piece));
  return pieces;
}

double longitude_seam(double lon_min, double lon_max) {
  if (lon_min >= -180.0 && lon_max <= 180.0) return 180.0;
  return (lon_min + lon_max) / 2.0 + 180.0;
}

namespace {

struct LineSpan {
  float lon_min, lon_max;
  size_t line;
};

// Widens box to the line's box; the first line with points sets it.
void include(GeoExtent* box, bool* empty, const ContourLine& line) {
  if (line.points.empty()) return;
  const LineBox b = line_box(line.points.data(), line.points.size());
  if (*empty) {
    *box = {b.lon_min, b.lat_min, b.lon_max, b.lat_max};
    *empty = false;
  }
  box->lon_min = std::min(box->lon_min, double(b.lon_min));
  box->lon_max = std::max(box->lon_max, double(b.lon_max));
  box->lat_min = std::min(box->lat_min, double(b.lat_min));
  box->lat_max = std::max(box->lat_max, double(b.lat_max));
}

}  // namespace

GeoExtent extent_of(const std::vector<ContourLine>& lines) {
  GeoExtent box;
  bool empty = true;
  for (const ContourLine& line : lines) include(&box, &empty, line);
  return box;
}

AntimeridianSides antimeridian_sides(const std::vector<ContourLine>& lines) {
  std::vector<LineSpan> spans;
  spans.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const LineBox b = line_box(lines[i].points.data(), lines[i].points.size());
    spans.push_back({b.lon_min, b.lon_max, i});
  }
  std::sort(spans.begin(), spans.end(),
            [](const LineSpan& x, const LineSpan& y) { return x.lon_min < y.lon_min; });

  // The widest stretch of longitude between the lines, and the stretch
  // around the antimeridian, east of the easternmost line and west of the
  // westernmost one.
  double reach = spans[0].lon_max, gap = 0.0, gap_west = 0.0, gap_east = 0.0;
  for (const LineSpan& s : spans) {
    if (s.lon_min - reach > gap) {
      gap = s.lon_min - reach;
      gap_west = reach;
      gap_east = s.lon_min;
    }
    reach = std::max(reach, double(s.lon_max));
  }
  const double around = (180.0 - reach) + (double(spans[0].lon_min) + 180.0);
  AntimeridianSides sides;
  if (!(gap > around)) return sides;
  sides.both = true;
  bool east_empty = true, west_empty = true;
  for (const LineSpan& s : spans) {
    if (s.lon_min >= gap_east)
      include(&sides.up_to_180, &east_empty, lines[s.line]);
    else if (s.lon_max <= gap_west)
      include(&sides.from_minus_180, &west_empty, lines[s.line]);
  }
  return sides;
}

namespace {

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// An extent as the option gives it: "-te lon_min lat_min lon_max lat_max"
// for a command-line option, "NAME=lon_min,lon_max,lat_min,lat_max
// [EPSG:4326]" for a named parameter of a processing tool.
std::string extent_words(const GeoExtent& e, const std::string& option) {
  if (!option.empty() && option[0] == '-')
    return option + " " + number(e.lon_min) + " " + number(e.lat_min) + " " + number(e.lon_max) +
           " " + number(e.lat_max);
  return option + "=" + number(e.lon_min) + "," + number(e.lon_max) + "," + number(e.lat_min) +
         "," + number(e.lat_max) + " [EPSG:4326]";
}

}  // namespace

std::string both_sides_message(const AntimeridianSides& sides, const std::string& option) {
  return "the lines lie on both sides of the antimeridian (longitude 180 = -180), and a grid "
         "cannot span it: give " +
         option + " for the side to grid, " + extent_words(sides.up_to_180, option) + " or " +
         extent_words(sides.from_minus_180, option) +
         " (the lines of the other side then lie outside the grid)";
}

bool check_extent_longitudes(const GeoExtent& extent, const std::string& program,
                             std::string* error) {
  if (extent.lon_min >= -180.0 && extent.lon_max <= 180.0) return true;
  *error = "the extent's longitudes " + number(extent.lon_min) + " to " + number(extent.lon_max) +
           " lie outside -180 to 180: a grid cannot span the antimeridian (longitude 180 = "
           "-180), and " +
           program + " does not wrap longitudes; give an extent on one side of it";
  return false;
}

}  // namespace kelvane
