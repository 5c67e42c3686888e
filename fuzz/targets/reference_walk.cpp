/*
 * Decodes a data set straight from its bytes to give a second account of what searching and
 * loading must yield. Small helpers check bounds and decode counts, headers and record prefixes
 * for both entry points. The search skips lines by their box, walks the points of the others and
 * collects crossings with one grid value; the other entry point collects the points of all lines.
 * Both follow header order and stop at the first piece that cannot be read.
 */
#include "reference_walk.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kelvane {

namespace {

constexpr size_t header_bytes = 20;
// The prefix starts with the 16-bit point count; its other 16 bytes are not used here.
constexpr size_t record_prefix_bytes = 18;
constexpr size_t point_bytes = 8;

// The decoders below do not check bounds, so callers must ask has() first.
int32_t i32_at(std::span<const uint8_t> b, size_t at) {
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                 uint32_t(b[at + 3]) << 24);
}

int16_t i16_at(std::span<const uint8_t> b, size_t at) {
  return int16_t(uint16_t(b[at] | b[at + 1] << 8));
}

float f32_at(std::span<const uint8_t> b, size_t at) {
  const int32_t bits = i32_at(b, at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

bool has(std::span<const uint8_t> b, size_t at, size_t n) {
  // Subtracting avoids a sum at + n that could wrap, and the first test keeps the difference from
  // going below zero.
  return at <= b.size() && n <= b.size() - at;
}

struct Header {
  int32_t offset;
  float lon_min, lon_max, lat_min, lat_max;
  int32_t attribute;
};

// Line count of the data set, or -1 when one of the two counts is missing.
int line_count(const DataSetBlob& d) {
  // Both counts must be present, but only the one in .bin is used; a negative one means no lines.
  if (!has(d.hdr, 0, 2) || !has(d.bin, 0, 2)) return -1;
  const int n = i16_at(d.bin, 0);
  return n < 0 ? 0 : n;
}

bool header_of(const DataSetBlob& d, int k, Header& h) {
  const size_t at = 2 + size_t(k) * header_bytes;
  // For k = 2 this needs bytes 42 to 61 of .hdr and 8 to 11 of .atr.
  if (!has(d.hdr, at, header_bytes) || !has(d.atr, size_t(k) * 4, 4)) return false;
  h.offset = i32_at(d.hdr, at);
  h.lon_min = f32_at(d.hdr, at + 4);
  h.lon_max = f32_at(d.hdr, at + 8);
  h.lat_min = f32_at(d.hdr, at + 12);
  h.lat_max = f32_at(d.hdr, at + 16);
  h.attribute = i32_at(d.atr, size_t(k) * 4);
  return true;
}

// The point count of the record at offset, or false when the record's prefix
// cannot be read.
bool point_count_at(const DataSetBlob& d, int32_t offset, int& count) {
  // The sign is tested before the cast, which would turn a negative offset into a huge one.
  if (offset < 0 || !has(d.bin, size_t(offset), record_prefix_bytes)) return false;
  count = i16_at(d.bin, size_t(offset));
  return true;
}

}  // namespace

ReferenceCrossings reference_crossings(const DataSetBlob& d, SearchAxis axis, float g, int limit) {
  ReferenceCrossings r;
  const int lines = line_count(d);
  if (lines < 0 || !d.has_bin || !d.has_hdr || !d.has_atr) {
    r.ends_run = true;
    return r;
  }
  for (int k = 0; k < lines; ++k) {
    Header h;
    if (!header_of(d, k, h)) {
      r.ends_run = true;
      return r;
    }
    const bool in_box = axis == SearchAxis::latitude ? (h.lat_min <= g && g <= h.lat_max)
                                                     : (h.lon_min <= g && g <= h.lon_max);
    // The record of a skipped line is never touched, so a bad offset there does not end the run. A
    // NaN box end fails the comparison and skips the line too.
    if (!in_box) continue;
    int points = 0;
    if (!point_count_at(d, h.offset, points)) {
      r.ends_run = true;
      return r;
    }
    float c_prev = 0.0f, q_prev = 0.0f;
    for (int j = 0; j < points; ++j) {
      const size_t at = size_t(h.offset) + record_prefix_bytes + size_t(j) * point_bytes;
      if (!has(d.bin, at, point_bytes)) {
        r.ends_run = true;
        return r;
      }
      const float lat = f32_at(d.bin, at);
      const float lon = f32_at(d.bin, at + 4);
      if (!std::isfinite(lat) || !std::isfinite(lon)) {
        r.ends_run = true;
        return r;
      }
      const float c = axis == SearchAxis::latitude ? lat : lon;
      const float q = axis == SearchAxis::latitude ? lon : lat;
      bool crossing = false;
      float position = 0.0f;
      // A point exactly on the line counts once, by itself; the strict comparisons below keep its
      // two segments from adding it again.
      if (c == g) {
        crossing = true;
        position = q;
      } else if (j > 0 && c_prev != c && ((c_prev < g && g < c) || (c < g && g < c_prev))) {
        crossing = true;
        const double c0 = c_prev, q0 = q_prev, c1 = c, q1 = q, gg = g;
        // The two axes order the arithmetic differently, which can round differently, and results
        // are compared bit for bit, so the forms must stay separate. From c = 10, q = 0 to c = 20,
        // q = 4 with g = 15, both give 2.
        position = axis == SearchAxis::latitude ? float(q0 + (q1 - q0) / (c1 - c0) * (gg - c0))
                                                : float(q0 + (gg - c0) / (c1 - c0) * (q1 - q0));
      }
      if (crossing) {
        r.positions.push_back(position);
        r.values.push_back(float(h.attribute));
      }
      // Reaching the limit already ends the run: with a limit of 3, at most 2 crossings can be
      // returned. A limit of 0 switches the test off.
      if (limit > 0 && int(r.positions.size()) >= limit) {
        r.ends_run = true;
        return r;
      }
      c_prev = c;
      q_prev = q;
    }
  }
  return r;
}

bool reference_lines(const DataSetBlob& d, std::vector<ReferenceLine>& lines) {
  lines.clear();
  const int count = line_count(d);
  if (count < 0) return false;
  for (int k = 0; k < count; ++k) {
    Header h;
    int points = 0;
    // Unlike the search, this needs every line's record, whatever its box, so a data set refused
    // here may still be searchable at some grid values. On failure the lines read so far stay in
    // the vector.
    if (!header_of(d, k, h) || !point_count_at(d, h.offset, points)) return false;
    ReferenceLine line;
    line.attribute = h.attribute;
    line.lon_min = h.lon_min;
    line.lon_max = h.lon_max;
    line.lat_min = h.lat_min;
    line.lat_max = h.lat_max;
    for (int j = 0; j < points; ++j) {
      const size_t at = size_t(h.offset) + record_prefix_bytes + size_t(j) * point_bytes;
      if (!has(d.bin, at, point_bytes)) return false;
      const float lat = f32_at(d.bin, at), lon = f32_at(d.bin, at + 4);
      if (!std::isfinite(lat) || !std::isfinite(lon)) return false;
      line.lats.push_back(lat);
      line.lons.push_back(lon);
    }
    lines.push_back(std::move(line));
  }
  return true;
}

}  // namespace kelvane
