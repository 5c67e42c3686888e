// Reads a contour data set back, independently of the writer, for checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvane {

struct ReadBackPoint {
  float lat;
  float lon;
};

struct ReadBackLine {
  int32_t data_offset = 0;
  float lon_min = 0, lon_max = 0, lat_min = 0, lat_max = 0;  // the header's box
  int32_t attribute = 0;
  std::vector<ReadBackPoint> points;
};

struct ReadBackDataSet {
  int16_t hdr_count = 0;
  int16_t bin_count = 0;
  size_t atr_entries = 0;
  std::vector<ReadBackLine> lines;  // bin_count lines, in header order
};

// Reads <base>.hdr, <base>.bin and <base>.atr; throws std::runtime_error when
// they are missing or shorter than their counts and offsets say.
ReadBackDataSet read_data_set(const std::string& base);

}  // namespace kelvane
