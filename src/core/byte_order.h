// Little-endian encoding of the data set and work-file fields, independent of
// the host's byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvane {

inline int16_t get_i16_le(const unsigned char* p) {
  // The bytes ff ff combine to 65535 as an int, and the cast through uint16_t to int16_t makes
  // that -1.
  return int16_t(uint16_t(p[0] | p[1] << 8));
}

inline int32_t get_i32_le(const unsigned char* p) {
  // Each byte is widened to unsigned before its shift, since a promoted int would push a top byte
  // of 0x80 or more into the sign bit.
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}

inline float get_f32_le(const unsigned char* p) {
  // The bits are reinterpreted, not converted: 00 00 80 3f reads as 1.0f.
  return std::bit_cast<float>(get_i32_le(p));
}

inline void put_i16_le(std::vector<unsigned char>& out, int16_t v) {
  const uint16_t u = uint16_t(v);
  out.push_back(u & 0xff);
  // u is unsigned, so the shift brings in zeros: -2 is stored as fe ff.
  out.push_back(u >> 8);
}

inline void put_i32_le(std::vector<unsigned char>& out, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) out.push_back((u >> (8 * i)) & 0xff);
}

inline void put_f32_le(std::vector<unsigned char>& out, float v) {
  put_i32_le(out, std::bit_cast<int32_t>(v));
}

}  // namespace kelvane
