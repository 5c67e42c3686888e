// The fixed names of the files a run writes in its working directory, and the
// node sample that the two pass work files hold.
#pragma once

#include <bit>

namespace kelvane {

constexpr const char* longitude_work_file = "temp1.d32";
constexpr const char* latitude_work_file = "temp2.d32";
constexpr const char* border_work_file = "border.tmp";
constexpr const char* image_file = "temp.dat";
constexpr const char* image_label_file = "temp.lbl";

// The value of one node as a pass produced it; 8 bytes, little-endian in the
// work files. z is MISSING_DATA_VALUE and distance negative when the pass
// gave the node no value.
struct NodeSample {
  float z;
  float distance;
};
static_assert(sizeof(NodeSample) == 8);
// The work and output files are written straight from memory.
static_assert(std::endian::native == std::endian::little);

}  // namespace kelvane
