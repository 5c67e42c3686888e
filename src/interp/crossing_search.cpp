/*
 * Finds the crossings of one grid line by reading the header, value and point files from the start
 * on each call. Headers and values are read in step, line by line, while points are read only for
 * lines whose box contains the grid line. Both public searches share one walk, in which the axis
 * picks the compared coordinate and the interpolation formula. The file positions are shared
 * state, so two searches must not use the same file set at once.
 */
#include "interp/crossing_search.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/byte_order.h"
#include "core/error.h"

namespace kelvane {

namespace {

enum class Axis { latitude, longitude };

[[noreturn]] void data_set_fault(const std::string& message) {
  throw Error(ErrorKind::data_set, message);
}

// line is the contour line's index from 0, or -1 for the counts at the head of a file.
void read_exact(std::FILE* f, void* buf, size_t n, const std::string& file, const char* what,
                int line) {
  if (std::fread(buf, 1, n, f) != n) data_set_fault(short_read_message(what, line, file));
}

int find_crossings(ContourFileSet& files, Axis axis, float g, CrossingList& list, int limit,
                   const StopCheck& stop) {
  std::rewind(files.bin.get());
  std::rewind(files.hdr.get());
  std::rewind(files.atr.get());
  unsigned char count_bytes[2];
  read_exact(files.hdr.get(), count_bytes, 2, files.hdr_name, "the line count", -1);
  // Overwrites the header file's count, so the point file's count drives the loop; the earlier
  // read still moves the header file on to its first line header.
  read_exact(files.bin.get(), count_bytes, 2, files.bin_name, "the line count", -1);
  const int line_count = get_i16_le(count_bytes);

  // A point count that runs past the end of the point file is found before
  // the points it claims are looked at.
  struct stat bin_stat {};
  // The size stays -1 when it can't be had or the file isn't a regular one, which turns the length
  // check below off.
  const long long bin_size =
      fstat(fileno(files.bin.get()), &bin_stat) == 0 && S_ISREG(bin_stat.st_mode)
          ? static_cast<long long>(bin_stat.st_size)
          : -1;
  std::vector<unsigned char> points;
  int count = 0;
  for (int k = 0; k < line_count; ++k) {
    if (stop && stop()) throw Error(ErrorKind::cancelled, "");
    unsigned char header[line_header_size];
    read_exact(files.hdr.get(), header, sizeof header, files.hdr_name, "the header", k);
    unsigned char attribute_bytes[4];
    // Read before the box test, because a skipped line must still advance this file to keep values
    // matched to headers.
    read_exact(files.atr.get(), attribute_bytes, 4, files.atr_name, "the contour value", k);
    const int32_t data_offset = get_i32_le(header);
    const float lon_min = get_f32_le(header + 4), lon_max = get_f32_le(header + 8);
    const float lat_min = get_f32_le(header + 12), lat_max = get_f32_le(header + 16);
    // A NaN grid line fails these comparisons for every line and so gives no crossings.
    const bool in_box =
        axis == Axis::latitude ? (lat_min <= g && g <= lat_max) : (lon_min <= g && g <= lon_max);
    if (!in_box) continue;
    const float value = float(get_i32_le(attribute_bytes));

    std::FILE* bin = files.bin.get();
    // The offset counts from the start of the file, so skipped lines need no reading here.
    if (data_offset < 0 || std::fseek(bin, data_offset, SEEK_SET) != 0)
      data_set_fault(offset_outside_message(k, files.hdr_name, data_offset, files.bin_name));
    unsigned char prefix[line_record_prefix_size];
    read_exact(bin, prefix, sizeof prefix, files.bin_name, "the point count", k);
    const int point_count = get_i16_le(prefix);
    if (point_count <= 0) continue;
    if (bin_size >= 0 && static_cast<long long>(data_offset) + line_record_prefix_size +
                                 static_cast<long long>(point_count) * point_size >
                             bin_size)
      data_set_fault(short_read_message("a point", k, files.bin_name));
    points.resize(size_t(point_count) * point_size);
    // Only whole points are counted. After a short read the points that did arrive are searched
    // first, so a non-finite point or the limit is met before the short read is reported.
    const size_t got = std::fread(points.data(), point_size, size_t(point_count), bin);

    // Previous point (c', q') of the same line; none before the first point.
    double c_prev = 0.0, q_prev = 0.0;
    for (size_t j = 0; j < got; ++j) {
      const float lat = get_f32_le(&points[j * point_size]);
      const float lon = get_f32_le(&points[j * point_size + 4]);
      // A point that is not a finite number has no place on a grid line and
      // would break the strict ordering of the crossings.
      if (!std::isfinite(lat) || !std::isfinite(lon))
        data_set_fault(not_finite_message(k, files.bin_name));
      const float c = axis == Axis::latitude ? lat : lon;
      const float q = axis == Axis::latitude ? lon : lat;
      bool crossing = false;
      float position = 0.0f;
      // Compared coordinates 1, 2, 3 with g = 2 give one crossing, at the middle vertex: the next
      // segment starts on g and fails the strict test below.
      if (c == g) {
        crossing = true;
        position = q;
      } else if (j > 0 && c_prev != c) {
        // From (0, 10) to (4, 20) with g = 1 the position is 10 + 10 / 4 * 1 = 12.5.
        if ((c_prev < g && g < c) || (c < g && g < c_prev)) {
          crossing = true;
          position = axis == Axis::latitude ? latitude_crossing_position(c_prev, q_prev, c, q, g)
                                            : longitude_crossing_position(c_prev, q_prev, c, q, g);
        }
      }
      if (crossing) list.put(count++, position, value);
      // With limit 3 the third crossing is stored and then ends the search, so a returned count is
      // at most 2.
      if (reaches_crossing_limit(count, limit)) return too_many_crossings;
      c_prev = c;
      q_prev = q;
    }
    if (got < size_t(point_count)) data_set_fault(short_read_message("a point", k, files.bin_name));
  }
  return count;
}

}  // namespace

int find_crossings_at_latitude(ContourFileSet& files, float phi, CrossingList& list, int limit,
                               const StopCheck& stop) {
  return find_crossings(files, Axis::latitude, phi, list, limit, stop);
}

int find_crossings_at_longitude(ContourFileSet& files, float lambda, CrossingList& list, int limit,
                                const StopCheck& stop) {
  return find_crossings(files, Axis::longitude, lambda, list, limit, stop);
}

}  // namespace kelvane
