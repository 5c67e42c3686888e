// The fixed names of the files a run writes in its working directory, and the
// node sample that the two pass work files hold.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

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

// Notes that this run has created the pass work files, so that an abandoned
// or interrupted run removes them (and only then: they may be another run's).
void claim_pass_work_files();

// Removes "temp1.d32" and "temp2.d32" when this run created them. Safe to
// call from a signal handler.
void remove_pass_work_files();

// True when the output name would make the grid file one of the pass work
// files, which the run reads while it writes the grid.
bool output_name_is_work_file(const std::string& output_name);

}  // namespace kelvane
