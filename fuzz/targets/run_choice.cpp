/*
 * Turns the head bytes of an input into the settings of a run, turns such settings back into
 * bytes, and spells them as the words of a command line. Decoding has no failure path: a byte
 * beyond the end of the head reads as zero, and every byte value maps to a setting. The flex
 * setting stays a raw byte until the arguments are built, so encoding returns it unchanged. The
 * decoder and the encoder each spell out the byte order by hand and must change together.
 */
#include "run_choice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kelvane {

namespace {

// A value cut off by the end keeps the bytes it has: a head of six bytes gives lon its two low
// bytes and zeros above.
float f32_at(std::span<const uint8_t> b, size_t at) {
  uint32_t bits = 0;
  for (size_t i = 0; i < 4; ++i)
    if (at + i < b.size()) bits |= uint32_t(b[at + i]) << (8 * i);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void put_f32(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(bits >> (8 * i)));
}

uint8_t byte_at(std::span<const uint8_t> b, size_t at) {
  return at < b.size() ? b[at] : 0;
}

std::string number_word(double v) {
  char text[64];
  // Nine significant digits bring any finite float32 back exactly.
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

double flex_of(uint8_t b) {
  if (b <= 250) return b / 250.0;
  const double special[] = {-1.0, 2.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  return special[b - 251];
}

}  // namespace

RunChoice decode_run_choice(std::span<const uint8_t> head) {
  RunChoice c;
  c.lat = f32_at(head, 0);
  c.lon = f32_at(head, 4);
  c.dlat = f32_at(head, 8);
  c.dlon = f32_at(head, 12);
  c.nlat = byte_at(head, 16) % 9;
  c.nlon = byte_at(head, 17) % 9;
  c.flex_byte = byte_at(head, 18);
  const uint8_t switches = byte_at(head, 19);
  c.border = switches & 1;
  c.iso_off = switches & 2;
  c.exact_positions = switches & 4;
  c.picture = switches & 8;
  const uint8_t buffer = byte_at(head, 20);
  // Byte 108 gives a node buffer of 12 and, from 108 >> 5 = 3, four threads; bit 7 is ignored.
  c.node_buffer = buffer % 32;
  c.threads = 1 + ((buffer >> 5) & 3);
  return c;
}

std::vector<uint8_t> encode_run_choice(const RunChoice& c) {
  std::vector<uint8_t> out;
  put_f32(out, c.lat);
  put_f32(out, c.lon);
  put_f32(out, c.dlat);
  put_f32(out, c.dlon);
  // Only counts of 0 to 8 survive the round trip, since decoding takes the remainder by 9.
  out.push_back(uint8_t(c.nlat));
  out.push_back(uint8_t(c.nlon));
  out.push_back(c.flex_byte);
  out.push_back(uint8_t((c.border ? 1 : 0) | (c.iso_off ? 2 : 0) | (c.exact_positions ? 4 : 0) |
                        (c.picture ? 8 : 0)));
  out.push_back(uint8_t((c.node_buffer % 32) | ((c.threads - 1) & 3) << 5));
  return out;
}

std::vector<std::string> run_arguments(const RunChoice& c, const std::string& in,
                                       const std::string& out) {
  std::vector<std::string> args{in,
                                out,
                                number_word(c.lat),
                                number_word(c.lon),
                                number_word(c.dlat),
                                number_word(c.dlon),
                                std::to_string(c.nlat),
                                std::to_string(c.nlon),
                                number_word(flex_of(c.flex_byte))};
  if (c.border) args.push_back("/b");
  if (c.iso_off) {
    args.push_back("/v");
    args.push_back("OFF");
  }
  if (c.exact_positions) args.push_back("/g");
  if (c.picture) args.push_back("/p");
  return args;
}

}  // namespace kelvane
