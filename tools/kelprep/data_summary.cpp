/*
 * Boils contour lines down to counts, a bounding box and an attribute range, and words them as a
 * report. summarize reads the points from the lines themselves, summarize_planar from read.planar,
 * and both share count_lines for the rest. The range comes from the attributes, so these must have
 * been set (assign_attributes) beforehand. summary_text then needs the same ElevationScale that
 * set them, because it divides the range by that factor to get back to elevations.
 */
#include "data_summary.h"

#include <algorithm>
#include <cstdio>

namespace kelvane {

namespace {

std::string format(const char* f, double a, double b) {
  char buf[100];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

// Only exactly 1 takes the singular: "1 line", but "0 lines".
std::string plural(int64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The lines' count and attribute range.
DataSummary count_lines(const std::vector<ContourLine>& lines) {
  DataSummary s;
  s.lines = int64_t(lines.size());
  // Starting from the first line instead of 0 keeps 0 out of the range of lines that all lie above
  // or below it; front() is why lines must not be empty.
  s.z_min = s.z_max = lines.front().attribute;
  for (const ContourLine& line : lines) {
    s.z_min = std::min(s.z_min, line.attribute);
    s.z_max = std::max(s.z_max, line.attribute);
  }
  return s;
}

}  // namespace

DataSummary summarize(const std::vector<ContourLine>& lines) {
  DataSummary s = count_lines(lines);
  for (const ContourLine& line : lines) s.points += int64_t(line.points.size());
  s.extent = extent_of(lines);
  return s;
}

// In a planar read the lines' own points are empty, so points and box come from read.planar, where
// lon holds x and lat holds y.
DataSummary summarize_planar(const ContourRead& read) {
  DataSummary s = count_lines(read.lines);
  const LonLat& p0 = read.planar.front().front();
  s.extent = {p0.lon, p0.lat, p0.lon, p0.lat};
  for (const std::vector<LonLat>& line : read.planar) {
    s.points += int64_t(line.size());
    for (const LonLat& p : line) {
      s.extent.lon_min = std::min(s.extent.lon_min, p.lon);
      s.extent.lon_max = std::max(s.extent.lon_max, p.lon);
      s.extent.lat_min = std::min(s.extent.lat_min, p.lat);
      s.extent.lat_max = std::max(s.extent.lat_max, p.lat);
    }
  }
  return s;
}

std::string summary_text(const std::string& source, const ContourRead& read, const DataSummary& s,
                         int64_t split_lines, double z_factor, const ElevationScale& scale) {
  std::string t = "Layer '" + read.layer_name + "' of '" + source +
                  "': " + plural(read.features, "feature", "features") + ", coordinate system '" +
                  read.crs_name + "'\n";
  // Only a read into a projected grid CRS fills planar, so this alone decides between x/y and
  // longitude/latitude wording.
  const bool planar = !read.planar.empty();
  if (read.transformed)
    t += planar ? "Transformed to '" + read.grid_crs_name + "'.\n"
                : "Transformed to " + read.lonlat_name + " longitude/latitude.\n";
  if (read.skipped_features > 0)
    t += "Passed over " + plural(read.skipped_features, "feature", "features") +
         " without line geometry.\n";
  if (read.skipped_parts > 0)
    t += "Passed over " + plural(read.skipped_parts, "line string", "line strings") +
         " of fewer than two points.\n";
  if (read.antimeridian_lines > 0 && read.seam == 180.0) {
    t += "Split " + plural(read.antimeridian_lines, "line", "lines") +
         " at the antimeridian (longitude 180 = -180) into pieces on either side.\n";
  } else if (read.antimeridian_lines > 0) {
    // Both names of the same meridian are shown: a seam of 200 prints as "longitude 200 = -160".
    char seam[80];
    std::snprintf(seam, sizeof seam, "longitude %.9g = %.9g", read.seam, read.seam - 360.0);
    t += "Split " + plural(read.antimeridian_lines, "line", "lines") + " at " + seam +
         ", where the grid's longitudes wrap, into pieces on either side.\n";
  }
  if (split_lines > 0)
    t += "Split " + plural(split_lines, "line", "lines") + " of more than " +
         std::to_string(max_line_points) + " points into pieces.\n";
  t += "Lines:      " + std::to_string(s.lines) + "\n";
  t += "Points:     " + std::to_string(s.points) + "\n";
  t += (planar ? "Extent:     x " : "Extent:     longitude ") +
       format("%.9g to %.9g", s.extent.lon_min, s.extent.lon_max) +
       (planar ? ", y " : ", latitude ") +
       format("%.9g to %.9g", s.extent.lat_min, s.extent.lat_max) + "\n";
  // Without decimals the attributes are the elevations in whole units. Otherwise they are scaled
  // back and printed with the decimals kept: 1250 at 2 decimals becomes 12.50.
  if (scale.decimals == 0) {
    t += "Elevations: " + std::to_string(s.z_min) + " to " + std::to_string(s.z_max) + "\n";
  } else {
    const double f = decimal_factor(scale.decimals);
    char buf[100];
    std::snprintf(buf, sizeof buf, "Elevations: %.*f to %.*f\n", scale.decimals, s.z_min / f,
                  scale.decimals, s.z_max / f);
    t += buf;
  }
  if (z_factor != 1.0) {
    char buf[60];
    std::snprintf(buf, sizeof buf, "%.10g", z_factor);
    t += std::string("Z units:    source elevation times ") + buf +
         "; the grid is in these units.\n";
  }
  // The cast to int64_t matters for the text: std::to_string of the double would print 100.000000
  // instead of 100.
  if (scale.decimals > 0)
    t += "Z scale:    contour values are the elevations times " +
         std::to_string(int64_t(decimal_factor(scale.decimals))) + ", which keeps " +
         plural(scale.decimals, "decimal", "decimals") + "\n";
  return t;
}

}  // namespace kelvane
