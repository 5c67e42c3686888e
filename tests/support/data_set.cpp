/*
 * Builds contour lines in memory and hands them to write_contour_data_set through write_data_set,
 * while patch_box edits a header already on disk.
 */
#include "support/data_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace kelvane {

ContourLine contour(int attribute, std::initializer_list<ContourPoint> points) {
  ContourLine line;
  line.attribute = attribute;
  line.points = points;
  return line;
}

void write_data_set(const std::string& dir, const std::string& base,
                    const std::vector<ContourLine>& lines) {
  std::string error;
  // A failed ASSERT returns from this function alone, so the caller runs on with the test marked
  // failed.
  ASSERT_TRUE(write_contour_data_set(dir + "/" + base, lines, &error)) << error;
}

void patch_box(const std::string& base_path, int k, float lon_min, float lon_max, float lat_min,
               float lat_max) {
  std::FILE* f = std::fopen((base_path + ".hdr").c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  const float box[4] = {lon_min, lon_max, lat_min, lat_max};
  // Skips 2 bytes, k records of 20 bytes and the first 4 bytes of record k: k = 2 gives offset 46.
  std::fseek(f, 2 + 20 * k + 4, SEEK_SET);
  std::fwrite(box, sizeof(float), 4, f);
  std::fclose(f);
}

void write_parallels(const std::string& dir) {
  std::vector<ContourLine> lines;
  for (int k = 1; k <= 5; ++k) lines.push_back(contour(100 * k, {{float(k), -1}, {float(k), 11}}));
  write_data_set(dir, "par", lines);
}

void write_hills(const std::string& dir) {
  std::vector<ContourLine> lines;
  const struct { float lat, lon, radius; } hills[] = {{5.0f, 5.0f, 6.0f}, {3.0f, 14.0f, 5.0f}};
  for (const auto& h : hills) {
    for (int level = 1; level <= 5; ++level) {
      ContourLine line;
      line.attribute = 100 * level;
      // The ring shrinks as the level rises: radius 6 gives 6 at level 1 and 1.2 at level 5.
      const float r = h.radius * (6 - level) / 5.0f;
      for (int i = 0; i <= 72; ++i) {
        // i % 72 turns i = 72 back to angle 0, so the last point equals the first exactly and the
        // ring is closed.
        const double t = 2 * M_PI * (i % 72) / 72.0;
        line.points.push_back({float(h.lat + r * std::sin(t)), float(h.lon + r * std::cos(t))});
      }
      lines.push_back(line);
    }
  }
  write_data_set(dir, "hills", lines);
}

}  // namespace kelvane
