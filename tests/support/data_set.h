// Small contour data sets for tests, written with the data set writer.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "input/dataset_writer.h"

// A line from (lat, lon) pairs.
ContourLine contour(int attribute, std::initializer_list<ContourPoint> points);

// Writes the data set <dir>/<base>.*; fails the test on error.
void write_data_set(const std::string& dir, const std::string& base,
                    const std::vector<ContourLine>& lines);

// Overwrites the bounding box of line k in <path>.hdr.
void patch_box(const std::string& base_path, int k, float lon_min, float lon_max, float lat_min,
               float lat_max);
