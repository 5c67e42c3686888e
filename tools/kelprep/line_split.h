// Fitting long contour lines into the data set's 16-bit point counts.
#pragma once

#include <cstdint>
#include <vector>

#include "input/dataset_writer.h"

namespace kelvane {

// Splits every line of more than max_points points into consecutive pieces of
// at most max_points points, each piece beginning at the last point of the one
// before, so that the pieces hold every segment of the line exactly once. The
// pieces keep the line's attribute and follow each other in place of the line;
// shorter lines pass unchanged. max_points is at least 2.
std::vector<ContourLine> split_long_lines(const std::vector<ContourLine>& lines,
                                          int32_t max_points = max_line_points);

}  // namespace kelvane
