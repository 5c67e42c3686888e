// A whole contour data set read into memory once, checked as it is read.
//
// The loader reads the records the way the file walk does: the 2-byte line
// count of <base>.bin governs (the one of <base>.hdr is passed over); line k
// is the k-th LineHeader of <base>.hdr, the k-th int32 of <base>.atr and the
// LineRecord at the header's data_offset in <base>.bin. Records may lie
// anywhere after the count, in any order, and several headers may point at
// the same record.
//
// Unlike the walk, which only reads a line's points when a grid line falls
// inside its box, the loader reads and checks every line, so a data set whose
// files disagree is refused before any grid line is searched. It is refused,
// with a message that names the file and the contour line, when
//   - .hdr or .bin is too short to hold its line count,
//   - .hdr holds fewer headers or .atr fewer values than the line count,
//   - a data_offset is negative or lies beyond the end of .bin,
//   - a record's point count or the 16 bytes after it, or its points, run
//     past the end of .bin (found before any of the points is looked at),
//   - a point's latitude or longitude is not a finite number,
//   - the records claim far more points than the file holds
//     (points_expand_too_far); they are not read then.
// A point count of 0 or less is a line without points, as for the walk.
//
// The header's box is kept as stored, not recomputed: the searches test it
// exactly like the walk, so a box that is too small loses the same crossings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/contour_files.h"

namespace kelvane {

struct ContourVertex {
  float lat;
  float lon;
};

struct ContourDataLine {
  int32_t attribute = 0;  // the line's contour value (Z)
  // The header's bounding box, as stored.
  float lon_min = 0.0f;
  float lon_max = 0.0f;
  float lat_min = 0.0f;
  float lat_max = 0.0f;
  int32_t first_vertex = 0;  // index of the line's first point in ContourData::vertices
  int32_t vertex_count = 0;  // 0 for a record whose point count is 0 or less
};

// lines[k] is contour line k; its points are vertices[first_vertex] to
// vertices[first_vertex + vertex_count - 1], in stored order. The lines'
// vertex ranges follow one another in line order.
struct ContourData {
  std::vector<ContourDataLine> lines;
  std::vector<ContourVertex> vertices;
};

// The points that the data set's records claim in all: for every line the
// point count of the record its header points at (0 or less counts as none),
// so a record that several headers point at counts once for each. Headers
// and counts that cannot be read are left out; the load and the walk report
// them. point_file_bytes receives the size of <base>.bin.
uint64_t claimed_point_count(ContourFileSet& files, int64_t* point_file_bytes);

// True when the records claim so many more points than the point file holds
// (headers pointing at the same long record again and again) that holding
// them would take memory far beyond the data set's size: more than 16 times
// the points the file can hold and more than 64 MiB of them.
bool points_expand_too_far(uint64_t claimed_points, int64_t point_file_bytes);

// The message for such a data set, one line ending in a line feed.
std::string expanding_records_message(const ContourFileSet& files, uint64_t claimed_points,
                                      int64_t point_file_bytes);

// Reads the three open files of the data set from their starts into data.
// Returns false with the reason in *error (a full message ending in a line
// feed, ready to print) when the data set is inconsistent as listed above;
// data is then left empty. Prints nothing and never ends the run.
bool load_contour_data(ContourFileSet& files, ContourData& data, std::string* error);

}  // namespace kelvane
