// The grid and switches of a fuzzed whole run, taken from the head of its
// input; the rest of the input is the data set blob (data_set_blob.h).
//
//   bytes  0..3   float32 little-endian: lat, the upper-left latitude
//   bytes  4..7   float32: lon, the upper-left longitude
//   bytes  8..11  float32: dlat
//   bytes 12..15  float32: dlon
//   byte  16      nlat = byte % 9 (0 to 8; 0 is refused by the program)
//   byte  17      nlon = byte % 9
//   byte  18      flex: byte / 250 up to 250; 251..255 give -1, 2, nan, inf, -inf
//   byte  19      switches: bit 0 "/b", bit 1 "/v OFF", bit 2 "/g", bit 3 "/p"
//   byte  20      bits 0..4: node buffer, 0 for the default, else KELVANE_NODE_BUFFER
//                 = that count; bits 5..6: threads of the indexed run, 1 + their value
//
// The numbers reach the program as command-line words ("%.9g", so nan and inf
// are spelled as a number conversion accepts them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvane {

constexpr size_t run_choice_bytes = 21;

struct RunChoice {
  float lat = 0, lon = 0, dlat = 0, dlon = 0;
  int nlat = 0, nlon = 0;
  uint8_t flex_byte = 0;
  bool border = false, iso_off = false, exact_positions = false, picture = false;
  int node_buffer = 0;  // 0: the default
  int threads = 1;      // 1 to 4
};

RunChoice decode_run_choice(std::span<const uint8_t> head);

// The head that decode_run_choice turns into c (flex given as its byte).
std::vector<uint8_t> encode_run_choice(const RunChoice& c);

// The program's arguments for c: in, out, the seven numbers and the switches.
std::vector<std::string> run_arguments(const RunChoice& c, const std::string& in,
                                       const std::string& out);

}  // namespace kelvane
