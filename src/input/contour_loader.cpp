#include "input/contour_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "input/byte_order.h"

namespace {

// Bytes read from a stream per call while a whole file is taken in.
constexpr size_t read_chunk_size = size_t(1) << 20;

// The whole file from its start. Streams need not be seekable; a read error
// ends the contents early, which the checks then report as a short file.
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

// The messages name what could not be read, the contour line (counted from 0)
// and the file, in the words the file walk uses for the same faults.
std::string ends_early(const char* what, int line, const std::string& file) {
  char text[512];
  if (line < 0)
    std::snprintf(text, sizeof text, "Could not read %s from '%s': the file ends early.\n", what,
                  file.c_str());
  else
    std::snprintf(text, sizeof text,
                  "Could not read %s of contour line %d from '%s': the file ends early.\n", what,
                  line, file.c_str());
  return text;
}

std::string offset_outside(int line, const std::string& hdr, int32_t offset,
                           const std::string& bin) {
  char text[512];
  std::snprintf(text, sizeof text,
                "The header of contour line %d in '%s' places its points at offset %ld, outside "
                "'%s'.\n",
                line, hdr.c_str(), long(offset), bin.c_str());
  return text;
}

std::string not_finite(int line, const std::string& bin) {
  char text[512];
  std::snprintf(text, sizeof text,
                "Contour line %d in '%s' has a point whose coordinates are not finite numbers.\n",
                line, bin.c_str());
  return text;
}

bool refuse(ContourData& data, std::string* error, std::string message) {
  data = ContourData{};
  *error = std::move(message);
  return false;
}

}  // namespace

// Every check is made in the walk's order for line k (header, value, record,
// points), so the first fault reported is the first one the walk could meet.
bool load_contour_data(ContourFileSet& files, ContourData& data, std::string* error) {
  data = ContourData{};
  const std::vector<unsigned char> hdr = read_whole_file(files.hdr.get());
  const std::vector<unsigned char> bin = read_whole_file(files.bin.get());
  const std::vector<unsigned char> atr = read_whole_file(files.atr.get());
  if (hdr.size() < 2) return refuse(data, error, ends_early("the line count", -1, files.hdr_name));
  if (bin.size() < 2) return refuse(data, error, ends_early("the line count", -1, files.bin_name));
  const int line_count = get_i16_le(bin.data());  // a negative count means no lines

  data.vertices.reserve((bin.size() - 2) / point_size);
  size_t vertex_total = 0;
  for (int k = 0; k < line_count; ++k) {
    const size_t header_at = 2 + size_t(k) * line_header_size;
    if (header_at + line_header_size > hdr.size())
      return refuse(data, error, ends_early("the header", k, files.hdr_name));
    if (size_t(k) * 4 + 4 > atr.size())
      return refuse(data, error, ends_early("the contour value", k, files.atr_name));
    const unsigned char* header = &hdr[header_at];
    ContourDataLine line;
    line.attribute = get_i32_le(&atr[size_t(k) * 4]);
    line.lon_min = get_f32_le(header + 4);
    line.lon_max = get_f32_le(header + 8);
    line.lat_min = get_f32_le(header + 12);
    line.lat_max = get_f32_le(header + 16);

    const int32_t data_offset = get_i32_le(header);
    if (data_offset < 0 || size_t(data_offset) > bin.size())
      return refuse(data, error, offset_outside(k, files.hdr_name, data_offset, files.bin_name));
    const size_t record_at = size_t(data_offset);
    if (record_at + line_record_prefix_size > bin.size())
      return refuse(data, error, ends_early("the point count", k, files.bin_name));
    const int point_count = get_i16_le(&bin[record_at]);
    line.first_vertex = int32_t(vertex_total);
    line.vertex_count = point_count > 0 ? point_count : 0;

    // The points that are there are checked before a missing rest is
    // reported, as the walk meets them.
    const size_t points_at = record_at + line_record_prefix_size;
    const size_t present =
        std::min(size_t(line.vertex_count), (bin.size() - points_at) / point_size);
    for (size_t j = 0; j < present; ++j) {
      const unsigned char* p = &bin[points_at + j * point_size];
      const ContourVertex v{get_f32_le(p), get_f32_le(p + 4)};
      if (!std::isfinite(v.lat) || !std::isfinite(v.lon))
        return refuse(data, error, not_finite(k, files.bin_name));
      data.vertices.push_back(v);
    }
    if (present < size_t(line.vertex_count))
      return refuse(data, error, ends_early("a point", k, files.bin_name));
    vertex_total += size_t(line.vertex_count);
    data.lines.push_back(line);
  }
  return true;
}
