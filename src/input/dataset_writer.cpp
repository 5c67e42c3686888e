#include "input/dataset_writer.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "core/byte_order.h"
#include "core/file_handle.h"

namespace kelvane {

namespace {

// Byte size of a line record: count, four unused floats, 8 bytes per point.
int64_t record_size(const ContourLine& line) {
  return 18 + 8 * int64_t(line.points.size());
}

struct Box {
  float lon_min, lon_max, lat_min, lat_max;
};

Box box_of(const ContourLine& line) {
  if (line.points.empty()) return {0.0f, 0.0f, 0.0f, 0.0f};
  Box b{line.points[0].lon, line.points[0].lon, line.points[0].lat, line.points[0].lat};
  for (const ContourPoint& p : line.points) {
    if (p.lon < b.lon_min) b.lon_min = p.lon;
    if (p.lon > b.lon_max) b.lon_max = p.lon;
    if (p.lat < b.lat_min) b.lat_min = p.lat;
    if (p.lat > b.lat_max) b.lat_max = p.lat;
  }
  return b;
}

bool write_all(std::FILE* f, const std::vector<unsigned char>& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

}  // namespace

bool write_contour_data_set(const std::string& base, const std::vector<ContourLine>& lines,
                            std::string* error) {
  if (int64_t(lines.size()) > max_data_set_lines) {
    *error = "too many contour lines: " + std::to_string(lines.size()) + " (the data set holds " +
             std::to_string(max_data_set_lines) + " at most)";
    return false;
  }
  int64_t bin_size = 2;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (int64_t(lines[k].points.size()) > max_line_points) {
      *error = "contour line " + std::to_string(k) + " has " +
               std::to_string(lines[k].points.size()) + " points (a line holds " +
               std::to_string(max_line_points) + " at most)";
      return false;
    }
    bin_size += record_size(lines[k]);
  }
  if (bin_size > std::numeric_limits<int32_t>::max()) {
    *error = "the point file would exceed 2 GiB, beyond the reach of its 32-bit offsets";
    return false;
  }

  const int16_t count = int16_t(lines.size());
  std::vector<unsigned char> bin, hdr, atr;
  bin.reserve(size_t(bin_size));
  put_i16_le(bin, count);
  put_i16_le(hdr, count);
  for (const ContourLine& line : lines) {
    const Box b = box_of(line);
    put_i32_le(hdr, int32_t(bin.size()));
    put_f32_le(hdr, b.lon_min);
    put_f32_le(hdr, b.lon_max);
    put_f32_le(hdr, b.lat_min);
    put_f32_le(hdr, b.lat_max);
    put_i32_le(atr, line.attribute);
    put_i16_le(bin, int16_t(line.points.size()));
    // The four values after the count are not read back; they hold the box.
    put_f32_le(bin, b.lat_min);
    put_f32_le(bin, b.lat_max);
    put_f32_le(bin, b.lon_min);
    put_f32_le(bin, b.lon_max);
    for (const ContourPoint& p : line.points) {
      put_f32_le(bin, p.lat);
      put_f32_le(bin, p.lon);
    }
  }

  const char* extensions[3] = {".bin", ".hdr", ".atr"};
  const std::vector<unsigned char>* contents[3] = {&bin, &hdr, &atr};
  std::string temporary[3];
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) {
    temporary[i] = base + extensions[i] + ".part";
    FileHandle f(std::fopen(temporary[i].c_str(), "wb"));
    if (!f) {
      *error = "could not create '" + temporary[i] + "': " + std::strerror(errno);
      ok = false;
      break;
    }
    if (!write_all(f.get(), *contents[i]) || std::fflush(f.get()) != 0) {
      *error = "could not write '" + temporary[i] + "': " + std::strerror(errno);
      ok = false;
    }
    if (std::fclose(f.release()) != 0 && ok) {
      *error = "could not write '" + temporary[i] + "': " + std::strerror(errno);
      ok = false;
    }
  }
  for (int i = 0; i < 3 && ok; ++i) {
    const std::string final_name = base + extensions[i];
    if (std::rename(temporary[i].c_str(), final_name.c_str()) != 0) {
      *error = "could not rename '" + temporary[i] + "' to '" + final_name +
               "': " + std::strerror(errno);
      ok = false;
    }
  }
  if (!ok)
    for (const std::string& t : temporary)
      if (!t.empty()) std::remove(t.c_str());
  return ok;
}

}  // namespace kelvane
