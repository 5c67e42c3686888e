/*
 * Cuts one byte blob into three consecutive pieces and turns such pieces into files. Splitting
 * clamps each length to the bytes still left, so the three spans never overlap and stay inside the
 * blob. Joining writes the same framing with no flag bits of its own. Writing goes by the presence
 * flags alone, so a piece can carry bytes and still end up as a missing file.
 */
#include "data_set_blob.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kelvane {

namespace {

uint32_t read_u32_le(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    if (at + i < b.size()) v |= uint32_t(b[at + i]) << (8 * i);
  return v;
}

void append_u32_le(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Both length words use this mask, so bits 24 to 29 are ignored, and bit 30 counts only in the
// first word.
constexpr uint32_t length_mask = 0x00ffffff;
constexpr uint32_t no_first_file = 0x80000000u;
constexpr uint32_t no_atr_file = 0x40000000u;

void write_or_remove(const std::string& name, bool present, std::span<const uint8_t> bytes) {
  if (!present) {
    std::remove(name.c_str());
    return;
  }
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) {
    std::perror(name.c_str());
    std::abort();
  }
  // An empty span may have a null data pointer, so fwrite is skipped; the file still exists with
  // length zero.
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition so that the stream is closed even after a short write, and
  // an error that shows only at the final flush is caught.
  if (std::fclose(f) != 0 || !written) {
    std::perror(name.c_str());
    std::abort();
  }
}

}  // namespace

DataSetBlob split_data_set(std::span<const uint8_t> blob) {
  const uint32_t bin_word = read_u32_le(blob, 0);
  const uint32_t hdr_word = read_u32_le(blob, 4);
  std::span<const uint8_t> rest = blob.size() > data_set_framing_size
                                      ? blob.subspan(data_set_framing_size)
                                      : std::span<const uint8_t>();
  DataSetBlob d;
  d.has_bin = (bin_word & no_first_file) == 0;
  d.has_atr = (bin_word & no_atr_file) == 0;
  d.has_hdr = (hdr_word & no_first_file) == 0;
  // With 10 bytes left and a masked length of 300, bin takes all 10, and hdr and atr come out
  // empty.
  const size_t bin_length = std::min<size_t>(bin_word & length_mask, rest.size());
  d.bin = rest.first(bin_length);
  rest = rest.subspan(bin_length);
  const size_t hdr_length = std::min<size_t>(hdr_word & length_mask, rest.size());
  d.hdr = rest.first(hdr_length);
  d.atr = rest.subspan(hdr_length);
  return d;
}

std::vector<uint8_t> join_data_set(const std::vector<uint8_t>& bin, const std::vector<uint8_t>& hdr,
                                   const std::vector<uint8_t>& atr) {
  std::vector<uint8_t> out;
  // The sizes go in unmasked, so the round trip holds only while bin and hdr are each shorter than
  // 2^24 bytes.
  append_u32_le(out, uint32_t(bin.size()));
  append_u32_le(out, uint32_t(hdr.size()));
  out.insert(out.end(), bin.begin(), bin.end());
  out.insert(out.end(), hdr.begin(), hdr.end());
  out.insert(out.end(), atr.begin(), atr.end());
  return out;
}

void write_data_set(const std::string& base, const DataSetBlob& d) {
  write_or_remove(base + ".bin", d.has_bin, d.bin);
  write_or_remove(base + ".hdr", d.has_hdr, d.hdr);
  write_or_remove(base + ".atr", d.has_atr, d.atr);
}

}  // namespace kelvane
