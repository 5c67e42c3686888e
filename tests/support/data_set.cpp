#include "support/data_set.h"

#include <gtest/gtest.h>

#include <cstdio>

ContourLine contour(int attribute, std::initializer_list<ContourPoint> points) {
  ContourLine line;
  line.attribute = attribute;
  line.points = points;
  return line;
}

void write_data_set(const std::string& dir, const std::string& base,
                    const std::vector<ContourLine>& lines) {
  std::string error;
  ASSERT_TRUE(write_contour_data_set(dir + "/" + base, lines, &error)) << error;
}

void patch_box(const std::string& base_path, int k, float lon_min, float lon_max, float lat_min,
               float lat_max) {
  std::FILE* f = std::fopen((base_path + ".hdr").c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  const float box[4] = {lon_min, lon_max, lat_min, lat_max};
  std::fseek(f, 2 + 20 * k + 4, SEEK_SET);
  std::fwrite(box, sizeof(float), 4, f);
  std::fclose(f);
}
