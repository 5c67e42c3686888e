// The framing of a fuzz input: one blob that holds the three files of a
// contour data set.
//
//   bytes 0..3  uint32 little-endian: length of <base>.bin in the low 24 bits;
//               bit 31 set: no .bin file at all, bit 30 set: no .atr file
//   bytes 4..7  uint32 little-endian: length of <base>.hdr in the low 24 bits;
//               bit 31 set: no .hdr file
//   then the .bin bytes, the .hdr bytes, and the rest of the blob is the .atr.
//
// A length beyond the bytes that remain takes what remains; missing length
// bytes count as zero. Every blob is thus some data set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvane {

struct DataSetBlob {
  std::span<const uint8_t> bin;
  std::span<const uint8_t> hdr;
  std::span<const uint8_t> atr;
  bool has_bin = true;
  bool has_hdr = true;
  bool has_atr = true;
};

constexpr size_t data_set_framing_size = 8;

// Splits a blob into the three files. The spans point into the blob.
DataSetBlob split_data_set(std::span<const uint8_t> blob);

// The blob that split_data_set turns into the three files (all present).
std::vector<uint8_t> join_data_set(const std::vector<uint8_t>& bin, const std::vector<uint8_t>& hdr,
                                   const std::vector<uint8_t>& atr);

// Writes <base>.bin, <base>.hdr and <base>.atr in the current directory, and
// removes the ones that the blob says are missing. Aborts when a file cannot
// be written: the fuzzing itself is then broken.
void write_data_set(const std::string& base, const DataSetBlob& d);

}  // namespace kelvane
