// Writing a contour data set: the inverse of the reader. Lines of points with
// their contour values in, the three files <base>.bin, <base>.hdr and
// <base>.atr out, each line's bounding box computed from its points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ContourPoint, ContourLine and the layout's limits.
#include "kelvane/contour_lines.h"

namespace kelvane {

// The box of a line's points, as the data set stores it with the line: the
// crossing search passes over a line whose box a grid line misses. All 0 for
// a line without points.
LineBox line_box(const ContourPoint* points, size_t count);

// Writes the data set. The three files are written under temporary names and
// replace the earlier files as one unit (core/whole_file.h): either all three
// new files take their names or none does, so a failure never leaves a
// half-written or mixed data set behind. Returns false with a message in
// *error when the lines do not fit the layout or a file cannot be written.
bool write_contour_data_set(const std::string& base, const std::vector<ContourLine>& lines,
                            std::string* error);

}  // namespace kelvane
