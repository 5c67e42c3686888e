/*
 * Loads the .hdr, .bin and .atr files whole and joins them line by line. The count in .bin drives
 * the loop: header record k gives a line's box and the offset of its points in .bin, and entry k
 * of .atr gives its attribute. Integers are assembled byte by byte, so the result does not depend
 * on the host's byte order.
 */
#include "data_set_reader.h"

#include <cstring>
#include <stdexcept>

#include "support/temp_dir.h"

namespace kelvane {

namespace {

// Little-endian fields of a file's bytes, with bounds checks.
struct Bytes {
  std::string data;
  std::string name;

  const unsigned char* at(size_t offset, size_t size) const {
    if (offset + size > data.size()) throw std::runtime_error(name + " is too short");
    return reinterpret_cast<const unsigned char*>(data.data()) + offset;
  }
  int16_t i16(size_t o) const {
    const unsigned char* p = at(o, 2);
    return int16_t(p[0] | p[1] << 8);
  }
  int32_t i32(size_t o) const {
    const unsigned char* p = at(o, 4);
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
  }
  float f32(size_t o) const {
    const int32_t bits = i32(o);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
};

Bytes load(const std::string& name) {
  if (!file_exists(name)) throw std::runtime_error(name + " does not exist");
  return {read_file(name), name};
}

}  // namespace

ReadBackDataSet read_data_set(const std::string& base) {
  const Bytes hdr = load(base + ".hdr"), bin = load(base + ".bin"), atr = load(base + ".atr");
  ReadBackDataSet ds;
  ds.hdr_count = hdr.i16(0);
  ds.bin_count = bin.i16(0);
  ds.atr_entries = atr.data.size() / 4;
  for (int k = 0; k < ds.bin_count; ++k) {
    ReadBackLine line;
    // A 2-byte count precedes the 20-byte header records, so record 2 starts at 2 + 20 * 2 = 42.
    const size_t h = 2 + 20 * size_t(k);
    line.data_offset = hdr.i32(h);
    line.lon_min = hdr.f32(h + 4);
    line.lon_max = hdr.f32(h + 8);
    line.lat_min = hdr.f32(h + 12);
    line.lat_max = hdr.f32(h + 16);
    line.attribute = atr.i32(4 * size_t(k));
    const size_t r = size_t(line.data_offset);
    // The record at r opens with its point count; its points start at byte 18, 8 bytes each,
    // latitude first, so point 1 is read at r + 26 and r + 30.
    const int16_t n = bin.i16(r);
    for (int i = 0; i < n; ++i)
      line.points.push_back({bin.f32(r + 18 + 8 * size_t(i)), bin.f32(r + 22 + 8 * size_t(i))});
    ds.lines.push_back(std::move(line));
  }
  return ds;
}

}  // namespace kelvane
