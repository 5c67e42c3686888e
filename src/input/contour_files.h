// The input data set: three little-endian binary files sharing one base name.
//
//   <base>.hdr  int16 line count (passed over), then one 20-byte LineHeader
//               per line: int32 data_offset, float32 lon_min, lon_max,
//               lat_min, lat_max.
//   <base>.bin  int16 line count (the one that governs), then LineRecords
//               wherever data_offset points: int16 point_count, 16 unused
//               bytes, point_count pairs of float32 (lat, lon).
//   <base>.atr  one int32 contour value (the line's Z) per line, no count.
//
// Line k is the k-th header, the k-th attribute and the record its header
// points to. The files stay open, read only, for the whole run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/file_handle.h"
#include "core/grid_settings.h"

namespace kelvane {

struct ContourFileSet {
  FileHandle bin;
  FileHandle hdr;
  FileHandle atr;
  std::string bin_name;
  std::string hdr_name;
  std::string atr_name;
};

constexpr int line_header_size = 20;
constexpr int line_record_prefix_size = 18;  // point_count and the 16 unused bytes
constexpr int point_size = 8;

// The attribute step of a data set whose values are all the same.
constexpr int32_t no_attribute_step = 1000000000;

// Opens <base>.bin, <base>.hdr and <base>.atr, in that order, for reading.
// The first that cannot be opened, or is not a regular file (a directory, a
// FIFO: it is not waited for), is named in the error "could not open
// '%s'\n" (ErrorKind::input_open), with the reason as its note; the files
// after it are not opened.
void open_contour_files(const std::string& base, ContourFileSet& files);

// Reads the whole attribute file: stores the largest and smallest value (as
// float32) in s.max_z and s.min_z and returns the attribute step, the
// smallest non-zero distance of any value from the first one. Throws an Error
// (ErrorKind::data_set) when the file holds no value (it is empty, or too
// short for one) or a value equals the missing-data marker.
int32_t scan_attributes(ContourFileSet& files, GridSettings& s);

// The scan of contour values one by one, in line order, shared by the scan of
// the attribute file and the library's scan of a contour set in memory: the
// range of the values and the attribute step, the smallest non-zero distance
// of any value from the first one.
class AttributeScan {
 public:
  // Takes the next value; a value equal to the missing-data marker (-9999,
  // the marker truncated to an integer) is an Error (ErrorKind::data_set).
  void add(int32_t v);
  // The range into s.max_z and s.min_z (as float32); returns the step.
  int32_t finish(GridSettings& s) const;

 private:
  bool started_ = false;
  int32_t first_ = 0, max_ = 0, min_ = 0;
  int32_t step_ = no_attribute_step;
};

// The messages of a data set whose files disagree, shared by the walk over
// the files and the loader. Each is one line ending in a line feed; line is
// the contour line counted from 0, or negative for the line counts.
std::string short_read_message(const char* what, int line, const std::string& file);
std::string offset_outside_message(int line, const std::string& hdr, int32_t offset,
                                   const std::string& bin);
std::string not_finite_message(int line, const std::string& bin);

// Closes the three files.
void close_contour_files(ContourFileSet& files);

}  // namespace kelvane
