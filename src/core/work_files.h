// The fixed names of the files a run writes in its working directory, the
// node sample that the two pass work files hold, and their owner.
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

// The owner of "temp1.d32" and "temp2.d32" for one run: from its creation
// on, the two files are this run's, and they are removed when it is
// destroyed, whether the run ends well or through an error. The files may
// exist before (another run's), so nothing is removed unless an owner exists.
class PassWorkFiles {
 public:
  PassWorkFiles();
  ~PassWorkFiles();
  PassWorkFiles(const PassWorkFiles&) = delete;
  PassWorkFiles& operator=(const PassWorkFiles&) = delete;

  // Removes the two files now.
  void remove();
};

// Removes the two files when an owner holds them. Safe to call from a signal
// handler: it only reads the owner's flag and unlinks.
void remove_owned_pass_work_files();

// True when the output name would make the grid file one of the pass work
// files, which the run reads while it writes the grid.
bool output_name_is_work_file(const std::string& output_name);

}  // namespace kelvane
