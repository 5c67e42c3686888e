/*
 * Turns the outcome of grid snapping, and the grid itself, into lines of text that the caller
 * prints. For snapping, latitude and then longitude go through the same code, which takes its
 * wording and step direction from an AxisWords and appends to one shared string. The fix recorded
 * for the direction picks the report: what was changed, or why exact positions were switched on.
 * Any other fix adds nothing, so an unchanged grid gives an empty string.
 */
#include "snap_report.h"

#include <cmath>
#include <cstdio>

namespace kelvane {

namespace {

// The words for one direction of the grid.
struct AxisWords {
  const char* spacing;  // the command-line name of the spacing
  const char* corner;
  const char* count;
  const char* outwards;  // where the corner moves
  const char* lines;     // the lines that step along the direction
  // Sign of the step from the corner, handed to running_drift.
  int direction;
};

// Latitudes step down from the north corner, so outwards is north, against the step. The
// initialisers are positional and must follow the field order.
constexpr AxisWords lat_words{"dlat", "lat", "nlat", "north", "latitude", -1};
constexpr AxisWords lon_words{"dlon", "lon", "nlon", "west", "longitude", +1};

// The pattern must take exactly one double. Output beyond 63 characters is cut, which the short %g
// forms used here do not reach.
std::string format(const char* pattern, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, v);
  return buf;
}

// A binary fraction in full: every decimal digit it has, up to 2^-64.
std::string exact_decimal(double v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.64f", v);
  std::string s = buf;
  // Stops at the decimal point, so zeros of the whole part survive: 100 goes from "100.000..." to
  // "100." and then loses the point.
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// A value as asked for: a float32 in its shortest form, any other double to
// nine digits.
std::string asked_number(double v) {
  // Nine digits would show a widened float32 0.1 as 0.100000001, hence the separate form for it.
  return double(float(v)) == v ? float_argument(float(v)) : format("%.9g", v);
}

void report_snapped(const AxisFix& f, const AxisWords& w, std::string& text) {
  bool first_line = true;
  // Only the first line added carries the reason, whichever of the three changes it reports.
  const auto add = [&](const std::string& line) {
    text += line;
    if (first_line) text += " so that the grid positions stay exact in float32";
    text += '\n';
    first_line = false;
  };
  // The change is detected against the float32 step but shown relative to the wanted double:
  // 0.0007 to 0.000701904296875 is +0.27 %.
  if (f.lines.step != f.asked.step)
    add(std::string("Spacing snapped: ") + w.spacing + " " + asked_number(f.wanted) + " -> " +
        exact_decimal(f.lines.step) + " (" +
        format("%+.2g", 100.0 * (double(f.lines.step) - f.wanted) / f.wanted) + " %)");
  if (f.lines.first != f.asked.first)
    add(std::string("Corner snapped: ") + w.corner + " " + float_argument(f.asked.first) + " -> " +
        exact_decimal(f.lines.first) + " (" +
        format("%.2g", std::fabs(double(f.lines.first) - double(f.asked.first))) + " degrees " +
        w.outwards + ")");
  if (f.lines.count != f.asked.count)
    add(std::string("Node count: ") + w.count + " " + std::to_string(f.asked.count) + " -> " +
        std::to_string(f.lines.count));
}

void report_exact_switch(const AxisFix& f, const AxisWords& w, std::string& text) {
  const AxisLines& a = f.asked;
  const double drift = running_drift(a.first, a.step, w.direction, a.count);
  // Drift in degrees and as a share of the spacing: 0.0005 at a spacing of 0.001 is 0.5 spacings.
  const std::string drifts = format("%.2g", drift) + " degrees (" +
                             format("%.2g", drift / double(a.step)) +
                             " spacings) from where the label puts them";
  text += "Exact grid positions (/g) added: ";
  // With snapping off no other spacing is blamed; otherwise the text names the largest change
  // allowed, a fraction shown as a percentage.
  if (f.snapping_off) {
    text += std::string("the float32 running positions of ") + w.spacing + " " +
            asked_number(f.wanted) + " from " + w.corner + " " + float_argument(a.first) +
            " drift " + drifts + "\n";
  } else {
    text += std::string("no ") + w.spacing + " within " + format("%g", 100.0 * max_snap_change) +
            " % of " + asked_number(f.wanted) + " keeps the float32 running positions of " +
            std::to_string(a.count) + " " + w.lines + " lines from " + float_argument(a.first) +
            " exact; as given they drift " + drifts + "\n";
  }
}

void report_axis(const AxisFix& f, const AxisWords& w, std::string& text) {
  if (f.fix == PositionFix::snapped) report_snapped(f, w, text);
  if (f.fix == PositionFix::exact_switch) report_exact_switch(f, w, text);
}

}  // namespace

std::string grid_report(const RasterGrid& g, const std::string& native_crs) {
  const GeoExtent e = extent_of(g);
  char buf[400];
  if (native_crs.empty())
    std::snprintf(buf, sizeof buf,
                  "Grid:       %d x %d nodes, cells of %.10g x %.10g degrees, longitude %.10g to "
                  "%.10g, latitude %.10g to %.10g (the cells' outer edges)\n",
                  int(g.nlon), int(g.nlat), g.dlon, g.dlat, e.lon_min, e.lon_max, e.lat_min,
                  e.lat_max);
  else
    std::snprintf(buf, sizeof buf,
                  "Grid:       %d x %d nodes, cells of %.10g x %.10g, x %.10g to %.10g, y %.10g "
                  "to %.10g in '%s' (the cells' outer edges), gridded in it natively\n",
                  int(g.nlon), int(g.nlat), g.dlon, g.dlat, e.lon_min, e.lon_max, e.lat_min,
                  e.lat_max, native_crs.c_str());
  return buf;
}

std::string snapping_report(const GridSnapping& s) {
  std::string text;
  report_axis(s.lat, lat_words, text);
  report_axis(s.lon, lon_words, text);
  return text;
}

}  // namespace kelvane
