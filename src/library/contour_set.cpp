// The contour set in memory and its data set files.
#include <cmath>
#include <filesystem>
#include <string>

#include "input/contour_files.h"
#include "input/contour_loader.h"
#include "input/dataset_writer.h"
#include "kelvane/contour_lines.h"
#include "kelvane/kelvane.h"
#include "library/library_errors.h"

namespace kelvane {

namespace {

// A failed load leaves here as a data_set Error that carries the loader's own text. The points
// buffer is refilled for each line, which works because add_line copies the points into the set.
ContourSet read_set(const std::string& base) {
  ContourFileSet files;
  open_contour_files(base, files);
  ContourData data;
  std::string error;
  if (!load_contour_data(files, data, &error)) throw Error(ErrorKind::data_set, error);
  ContourSet set;
  std::vector<LatLon> points;
  for (const ContourDataLine& line : data.lines) {
    points.resize(size_t(line.vertex_count));
    for (size_t k = 0; k < points.size(); ++k) {
      const ContourVertex& v = data.vertices[size_t(line.first_vertex) + k];
      points[k] = {v.lat, v.lon};
    }
    // The box comes from the data's own record of the line, so this calls the overload that takes
    // a box instead of the one that computes it.
    set.add_line(line.attribute, points.data(), points.size(),
                 {line.lon_min, line.lon_max, line.lat_min, line.lat_max});
  }
  return set;
}

// The name, the number of lines and the length of each line are all checked before the writer is
// called, so a set that breaks a limit never reaches it.
void write_set(const std::string& base, const ContourSet& contours) {
  if (const std::string problem = base_name_problem(base, "The data set name", "contours");
      !problem.empty())
    throw Error::framed(ErrorKind::settings, problem + ".");
  if (contours.line_count() > size_t(max_data_set_lines))
    throw Error(ErrorKind::data_set,
                "too many contour lines: " + std::to_string(contours.line_count()) +
                    " (the data set holds " + std::to_string(max_data_set_lines) + " at most)\n");
  std::vector<ContourLine> lines(contours.line_count());
  for (size_t k = 0; k < lines.size(); ++k) {
    const size_t n = contours.point_count(k);
    // The limit itself is allowed. Lines are counted from 0 in the message, as in the set.
    if (n > size_t(max_line_points))
      throw Error(ErrorKind::data_set, "contour line " + std::to_string(k) + " has " +
                                           std::to_string(n) + " points (a line holds " +
                                           std::to_string(max_line_points) + " at most)\n");
    lines[k].attribute = contours.value(k);
    lines[k].points.resize(n);
    for (size_t j = 0; j < n; ++j)
      lines[k].points[j] = {contours.points(k)[j].lat, contours.points(k)[j].lon};
  }
  std::string error;
  if (!write_contour_data_set(base, lines, &error)) throw Error(ErrorKind::output, error + "\n");
}

}  // namespace

// An empty result means that the name can be used. A message comes back without its final full
// stop, which write_set adds.
std::string base_name_problem(const std::string& name, const std::string& what,
                              const std::string& example_stem) {
  if (name.empty())
    return what + " is empty; give a base name for the files, such as '" + example_stem + "'";
  const std::filesystem::path path(name);
  const std::string last = path.filename().string();
  std::error_code ec;
  // With the error code overload, a path that does not exist or cannot be examined counts as no
  // directory instead of throwing, so new names are accepted.
  if (!last.empty() && last != "." && last != ".." && !std::filesystem::is_directory(path, ec))
    return "";
  // The suggestion stays inside the directory named: with the stem "contours", "." gives
  // "contours", and both "maps/" and an existing directory "maps" give "maps/contours".
  std::string example;
  if (name == ".")
    example = example_stem;
  else if (name.back() == '/')
    example = name + example_stem;
  else
    example = name + "/" + example_stem;
  return what + " '" + name +
         "' names a directory, not files: give a base name for the files in it, such as '" +
         example + "'";
}

void ContourSet::add_line(int32_t value, const LatLon* points, size_t count) {
  add_line(value, points, count, line_box(points, count));
}

// The coordinates are checked before anything is stored, so a refused line leaves the set as it
// was. The number in the message is the index the line would have had.
void ContourSet::add_line(int32_t value, const LatLon* points, size_t count, const LineBox& box) {
  for (size_t k = 0; k < count; ++k)
    if (!std::isfinite(points[k].lat) || !std::isfinite(points[k].lon))
      throw Error(ErrorKind::data_set,
                  "Contour line " + std::to_string(lines_.size()) +
                      " has a point whose coordinates are not finite numbers.\n");
  as_library_error([&] {
    // The set is unchanged when there is no memory for the line.
    const size_t first = points_.size();
    // A line records the start index and count of its points, not a pointer, so it stays valid
    // when points_ grows and moves its storage.
    points_.insert(points_.end(), points, points + count);
    try {
      lines_.push_back({value, box, first, count});
    } catch (...) {
      // Without this the appended points would belong to no line. If 10 points were held and 4
      // appended, the size goes back to 10; shrinking needs no memory.
      points_.resize(first);
      throw;
    }
  });
}

ContourSet read_contour_set(const std::string& base) {
  return as_library_error([&] { return read_set(base); });
}

void write_contour_set(const std::string& base, const ContourSet& contours) {
  as_library_error([&] { write_set(base, contours); });
}

// A writer's failure comes back as false with its text in error, where write_contour_set would
// throw. The checks of write_set are not run here.
bool write_contour_lines(const std::string& base, const std::vector<ContourLine>& lines,
                         std::string* error) {
  return as_library_error([&] { return write_contour_data_set(base, lines, error); });
}

}  // namespace kelvane
