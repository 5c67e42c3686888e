/*
 * Checks that the lines fit the layout, builds the contents of all three files in memory, then
 * writes them under temporary names and commits them together. The limits are tested before
 * anything is built, because the counts and offsets are narrowed to 16 and 32 bits afterwards. No
 * file is touched until the contents are complete, and a failure before the commit returns with
 * the final names not yet replaced.
 */
#include "input/dataset_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "core/byte_order.h"
#include "core/whole_file.h"

namespace kelvane {

namespace {

// Byte size of a line record: count, four unused floats, 8 bytes per point.
int64_t record_size(const ContourLine& line) {
  // Must agree with the bytes the loop below puts into bin, since the 2 GiB check rests on it.
  // Three points make 18 + 24 = 42 bytes.
  return 18 + 8 * int64_t(line.points.size());
}

// lstat does not follow links, so a symbolic link to a directory does not count as one.
bool name_is_directory(const std::string& name) {
  struct stat st {};
  return lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

LineBox line_box(const ContourPoint* points, size_t count) {
  if (count == 0) return {0.0f, 0.0f, 0.0f, 0.0f};
  // The box starts at the first point, not at zero, which would otherwise stretch it to 0. Points
  // at longitudes 5 and 3 give lon_min 3 and lon_max 5.
  LineBox b{points[0].lon, points[0].lon, points[0].lat, points[0].lat};
  for (size_t k = 0; k < count; ++k) {
    if (points[k].lon < b.lon_min) b.lon_min = points[k].lon;
    if (points[k].lon > b.lon_max) b.lon_max = points[k].lon;
    if (points[k].lat < b.lat_min) b.lat_min = points[k].lat;
    if (points[k].lat > b.lat_max) b.lat_max = points[k].lat;
  }
  return b;
}

bool write_contour_data_set(const std::string& base, const std::vector<ContourLine>& lines,
                            std::string* error) {
  if (int64_t(lines.size()) > max_data_set_lines) {
    *error = "too many contour lines: " + std::to_string(lines.size()) + " (the data set holds " +
             std::to_string(max_data_set_lines) + " at most)";
    return false;
  }
  // Starts with the 2 bytes of the line count; 64 bits keep the sum from overflowing before it is
  // tested.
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
    const LineBox b = line_box(line.points.data(), line.points.size());
    // The size of bin before the record is added is the record's offset, so this must come before
    // the puts into bin. The first line lies at 2; if it has three points, the second lies at 44.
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
    // Latitude goes first, as the loader reads it, although the header puts the longitudes first.
    for (const ContourPoint& p : line.points) {
      put_f32_le(bin, p.lat);
      put_f32_le(bin, p.lon);
    }
  }

  // The three files replace the earlier data set as one unit.
  const char* extensions[3] = {".bin", ".hdr", ".atr"};
  // Paired with extensions by index, so both arrays must keep the same order.
  const std::vector<unsigned char>* contents[3] = {&bin, &hdr, &atr};
  FileReplacement unit;
  for (int i = 0; i < 3; ++i) {
    const std::string name = base + extensions[i];
    size_t index = 0;
    int e = 0;
    switch (unit.add(name, &index, &e)) {
      case ClaimResult::claimed:
        break;
      case ClaimResult::busy:
        *error = "'" + temporary_name(name) + "' is being written by another process";
        return false;
      case ClaimResult::not_locked:
        *error = "could not lock '" + temporary_name(name) + "': " + std::strerror(e);
        return false;
      // EISDIR alone does not tell which name is the directory, so the final name is looked at
      // before it is blamed.
      case ClaimResult::not_created:
        *error = e == EISDIR && name_is_directory(name)
                     ? "'" + name + "' is a directory"
                     : "could not create '" + temporary_name(name) + "': " + std::strerror(e);
        return false;
    }
    if (!write_claimed_file(unit.temporary(index), contents[i]->data(), contents[i]->size(), &e)) {
      *error = "could not write '" + temporary_name(name) + "': " + std::strerror(e);
      return false;
    }
  }
  FileReplacement::Failure failure;
  // Reached only when all three temporaries are written. The failure tells a file that could not
  // be stored from one that could not be renamed, and the message follows that.
  if (!unit.commit(&failure)) {
    *error = failure.not_stored ? "could not write '" + temporary_name(failure.name) +
                                      "': " + std::strerror(failure.error_number)
                                : "could not rename '" + temporary_name(failure.name) + "' to '" +
                                      failure.name + "': " + std::strerror(failure.error_number);
    return false;
  }
  return true;
}

}  // namespace kelvane
