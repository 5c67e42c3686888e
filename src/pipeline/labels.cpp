/*
 * Builds each label as one string, line after line, and returns it without touching a file.
 * Numbers and fixed text go through append, which formats into a buffer of fixed size; the input
 * and output names are joined to the string directly.
 */
#include "pipeline/labels.h"

#include <cstdarg>
#include <cstdio>

#include "core/work_files.h"

namespace kelvane {

namespace {

// A line longer than 511 characters is cut off by vsnprintf, its line feed with it, so text of
// unknown length must not come through here.
void append(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

}  // namespace

// The pointer lines name the data files as they are created, so that a reader
// on a file system that tells letter cases apart finds them.
std::string image_label_text(const GridSettings& s) {
  std::string t;
  append(t, "FILE_TYPE          = IMAGE\n");
  append(t, "IMAGE_LINES        = %6ld\n", long(s.nlat));
  append(t, "LINE_SAMPLES       = %6ld\n", long(s.nlon));
  append(t, "IMAGE_POINTER      = '%s'\n", image_file);
  return t;
}

std::string grid_label_text(const GridSettings& s, const GridOptions& values, float grid_max_z,
                            float grid_min_z) {
  std::string t;
  append(t, "FILE_TYPE          = ELEVATION_ARRAY\n");
  append(t, "IMAGE_LINES        = %6ld\n", long(s.nlat));
  append(t, "LINE_SAMPLES       = %6ld\n", long(s.nlon));
  append(t, "UPPER_LEFT_LAT     = %10.5f\n", double(s.upper_left_lat));
  append(t, "UPPER_LEFT_LON     = %10.5f\n", double(s.upper_left_lon));
  append(t, "LOWER_RIGHT_LAT    = %10.5f (optional)\n", double(s.lower_right_lat));
  append(t, "LOWER_RIGHT_LON    = %10.5f (optional)\n", double(s.lower_right_lon));
  // The steps get eight decimals where the corners get five: a step of 0.0078125 prints as
  // 0.00781250, and five decimals would round it to 0.00781.
  append(t, "DELTA_LAT          = %0.8f\n", double(s.dlat));
  append(t, "DELTA_LON          = %0.8f\n", double(s.dlon));
  append(t, "NUMBER_OF_LAT      = %6d\n", int(s.nlat));
  append(t, "NUMBER_OF_LON      = %6d\n", int(s.nlon));
  append(t, "MAXIMUM_Z          = %0.5f (optional)\n", double(grid_max_z));
  append(t, "MINIMUM_Z          = %0.5f (optional)\n", double(grid_min_z));
  append(t, "MISSING_DATA_VALUE = %0.1f (optional)\n", double(MISSING_DATA_VALUE));
  append(t, "SPLINE_FLEXIBILITY = %0.5f (information only)\n", double(s.flex));
  // Joined directly, so that a long name stays whole.
  t += "   INPUT_DATA_NAME = '" + values.input_name + "' (information only)\n";
  append(t, "DATA_TYPE          = float\n");
  append(t, "DATA_SIZE          = 4 bytes\n");
  t += "DATA_FILE_POINTER  = '" + values.output_name + ".d32'\n";
  return t;
}

}  // namespace kelvane
