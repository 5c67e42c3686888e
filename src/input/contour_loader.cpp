#include "input/contour_loader.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/byte_order.h"

namespace kelvane {

namespace {

// Bytes read from a stream per call when its size cannot be told in advance.
constexpr size_t read_chunk_size = size_t(1) << 16;

// The whole file from its start (the small header and attribute files). A
// read error ends the contents early, which the checks then report as a
// short file.
std::vector<unsigned char> read_whole_file(std::FILE* f) {
  std::vector<unsigned char> bytes;
  std::rewind(f);
  for (;;) {
    const size_t old_size = bytes.size();
    bytes.resize(old_size + read_chunk_size);
    const size_t got = std::fread(bytes.data() + old_size, 1, read_chunk_size, f);
    bytes.resize(old_size + got);
    if (got < read_chunk_size) break;
  }
  return bytes;
}

// The point file is read record by record where the headers point, not
// taken in whole: only the points themselves are kept. The file is mapped
// into memory when it can be, so that a record costs no call to the
// system; otherwise records that follow one another in the file are read
// from the stream without a seek. Both ways give the same bytes and the
// same position after a short read.
struct PointFile {
  std::FILE* f;
  long size = -1;     // bytes in the file, -1 when the stream cannot tell
  long position = 0;  // where the stream (or the reading in the map) stands
  const unsigned char* map = nullptr;

  explicit PointFile(std::FILE* stream) : f(stream) {
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::rewind(f);
    if (size > 0) {
      void* p = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fileno(f), 0);
      if (p != MAP_FAILED) map = static_cast<const unsigned char*>(p);
    }
  }
  ~PointFile() {
    if (map) munmap(const_cast<unsigned char*>(map), size_t(size));
  }
  PointFile(const PointFile&) = delete;
  PointFile& operator=(const PointFile&) = delete;

  // Reads n bytes at offset into buf; false when fewer are there.
  bool read_at(long offset, void* buf, size_t n) {
    if (n == 0) return true;
    if (map) {
      if (offset < 0) {
        position = -1;
        return false;
      }
      const size_t got = offset < size ? std::min(n, size_t(size - offset)) : 0;
      if (got > 0) std::memcpy(buf, map + offset, got);
      position = offset + long(got);
      return got == n;
    }
    if (offset != position && std::fseek(f, offset, SEEK_SET) != 0) {
      position = -1;
      return false;
    }
    const size_t got = std::fread(buf, 1, n, f);
    position = offset + long(got);
    return got == n;
  }
};

bool refuse(ContourData& data, std::string* error, std::string message) {
  data = ContourData{};
  *error = std::move(message);
  return false;
}

}  // namespace

uint64_t claimed_point_count(ContourFileSet& files, int64_t* point_file_bytes) {
  const std::vector<unsigned char> hdr = read_whole_file(files.hdr.get());
  PointFile bin(files.bin.get());
  *point_file_bytes = bin.size;
  unsigned char count_bytes[2];
  if (hdr.size() < 2 || !bin.read_at(0, count_bytes, 2)) return 0;
  const int line_count = get_i16_le(count_bytes);
  uint64_t claimed = 0;
  for (int k = 0; k < line_count; ++k) {
    const size_t header_at = 2 + size_t(k) * line_header_size;
    if (header_at + line_header_size > hdr.size()) break;
    const int32_t data_offset = get_i32_le(&hdr[header_at]);
    unsigned char count[2];
    if (data_offset < 0 || (bin.size >= 0 && data_offset > bin.size) ||
        !bin.read_at(data_offset, count, 2))
      continue;
    const int points = get_i16_le(count);
    if (points > 0) claimed += uint64_t(points);
  }
  return claimed;
}

bool points_expand_too_far(uint64_t claimed_points, int64_t point_file_bytes) {
  constexpr uint64_t factor = 16;
  constexpr uint64_t floor_bytes = uint64_t(64) << 20;
  const uint64_t held = point_file_bytes > 0 ? uint64_t(point_file_bytes) / point_size : 0;
  return claimed_points > factor * held && claimed_points * point_size > floor_bytes;
}

std::string expanding_records_message(const ContourFileSet& files, uint64_t claimed_points,
                                      int64_t point_file_bytes) {
  const uint64_t held = point_file_bytes > 0 ? uint64_t(point_file_bytes) / point_size : 0;
  return "The headers of '" + files.hdr_name + "' point at records of '" + files.bin_name +
         "' that claim " + std::to_string(claimed_points) + " points in all, far more than the " +
         std::to_string(held) + " the file can hold.\n";
}

// Every check is made in the walk's order for line k (header, value, record,
// points), so the first fault reported is the first one the walk could meet.
bool load_contour_data(ContourFileSet& files, ContourData& data, std::string* error) {
  data = ContourData{};
  int64_t point_file_bytes = 0;
  const uint64_t claimed = claimed_point_count(files, &point_file_bytes);
  if (points_expand_too_far(claimed, point_file_bytes))
    return refuse(data, error, expanding_records_message(files, claimed, point_file_bytes));
  const std::vector<unsigned char> hdr = read_whole_file(files.hdr.get());
  const std::vector<unsigned char> atr = read_whole_file(files.atr.get());
  PointFile bin(files.bin.get());
  unsigned char count_bytes[2];
  if (hdr.size() < 2)
    return refuse(data, error, short_read_message("the line count", -1, files.hdr_name));
  if (!bin.read_at(0, count_bytes, 2))
    return refuse(data, error, short_read_message("the line count", -1, files.bin_name));
  const int line_count = get_i16_le(count_bytes);  // a negative count means no lines

  if (bin.size > 2) data.vertices.reserve(size_t(bin.size - 2) / point_size);
  std::vector<unsigned char> record;
  for (int k = 0; k < line_count; ++k) {
    const size_t header_at = 2 + size_t(k) * line_header_size;
    if (header_at + line_header_size > hdr.size())
      return refuse(data, error, short_read_message("the header", k, files.hdr_name));
    if (size_t(k) * 4 + 4 > atr.size())
      return refuse(data, error, short_read_message("the contour value", k, files.atr_name));
    const unsigned char* header = &hdr[header_at];
    ContourDataLine line;
    line.attribute = get_i32_le(&atr[size_t(k) * 4]);
    line.lon_min = get_f32_le(header + 4);
    line.lon_max = get_f32_le(header + 8);
    line.lat_min = get_f32_le(header + 12);
    line.lat_max = get_f32_le(header + 16);

    const int32_t data_offset = get_i32_le(header);
    if (data_offset < 0 || (bin.size >= 0 && data_offset > bin.size))
      return refuse(data, error,
                    offset_outside_message(k, files.hdr_name, data_offset, files.bin_name));
    unsigned char prefix[line_record_prefix_size];
    if (!bin.read_at(data_offset, prefix, sizeof prefix))
      return refuse(data, error, short_read_message("the point count", k, files.bin_name));
    const int point_count = get_i16_le(prefix);
    line.first_vertex = int32_t(data.vertices.size());
    line.vertex_count = point_count > 0 ? point_count : 0;

    // A count that runs past the end of the file is reported as such before
    // any of its points, as the walk reports it.
    record.resize(size_t(line.vertex_count) * point_size);
    const long points_at = long(data_offset) + line_record_prefix_size;
    if (bin.size >= 0 && points_at + long(record.size()) > bin.size)
      return refuse(data, error, short_read_message("a point", k, files.bin_name));
    const bool complete = bin.read_at(points_at, record.data(), record.size());
    const size_t present = complete ? size_t(line.vertex_count)
                                    : size_t(std::max(0L, bin.position - points_at)) / point_size;
    for (size_t j = 0; j < present; ++j) {
      const unsigned char* p = &record[j * point_size];
      const ContourVertex v{get_f32_le(p), get_f32_le(p + 4)};
      if (!std::isfinite(v.lat) || !std::isfinite(v.lon))
        return refuse(data, error, not_finite_message(k, files.bin_name));
      data.vertices.push_back(v);
    }
    if (!complete) return refuse(data, error, short_read_message("a point", k, files.bin_name));
    data.lines.push_back(line);
  }
  return true;
}

}  // namespace kelvane
