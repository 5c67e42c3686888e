// Small contour data sets for tests, written with the data set writer.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "input/dataset_writer.h"

namespace kelvane {

// A line from (lat, lon) pairs.
ContourLine contour(int attribute, std::initializer_list<ContourPoint> points);

// Writes the data set <dir>/<base>.*; fails the test on error.
void write_data_set(const std::string& dir, const std::string& base,
                    const std::vector<ContourLine>& lines);

// Contour lines along parallels 1 to 5 with values 100 to 500, from
// longitude -1 to 11, as <dir>/par.*: every longitude line gives
// z = 100 * latitude between them, and no latitude line gets three crossings.
void write_parallels(const std::string& dir);

// Rings around two hills (centres 5, 5 and 3, 14; radii up to 6 and 5),
// values 100 to 500, as <dir>/hills.*; nothing west of longitude -1.
void write_hills(const std::string& dir);

// Overwrites the bounding box of line k in <path>.hdr.
void patch_box(const std::string& base_path, int k, float lon_min, float lon_max, float lat_min,
               float lat_max);

}  // namespace kelvane
