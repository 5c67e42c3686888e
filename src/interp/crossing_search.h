// Where a grid line crosses the contour lines: the walk of the whole data set
// once per grid line.
//
// For a latitude line phi the compared coordinate of a point is its latitude
// and the stored position its longitude; for a longitude line lambda the
// other way round. A vertex exactly on the grid line is a crossing at the
// vertex; a segment whose ends lie strictly on both sides crosses inside,
// interpolated linearly; a segment that only starts on the line, or runs
// parallel to it, adds nothing more. Only lines whose bounding box contains
// the grid line (bounds inclusive) are read. Crossings come out in the order
// of discovery: contour line by line, point by point.
#pragma once

#include <functional>

#include "input/contour_files.h"
#include "interp/crossing_list.h"

namespace kelvane {

// Asked once per contour line, before its header is read: true stops the
// search with an Error of kind cancelled.
using StopCheck = std::function<bool()>;

// Fills list with the crossings of latitude line phi and returns their count,
// or too_many_crossings once the count reaches limit (0: no limit; the list
// then grows to the line's crossings). A read that comes up
// short, an offset outside the point file or a point that is not a finite
// number throws an Error (ErrorKind::data_set) whose text names the file.
int find_crossings_at_latitude(ContourFileSet& files, float phi, CrossingList& list, int limit,
                               const StopCheck& stop = {});

// The same for longitude line lambda.
int find_crossings_at_longitude(ContourFileSet& files, float lambda, CrossingList& list, int limit,
                                const StopCheck& stop = {});

// The crossing position inside a segment from (c0, q0) to (c1, q1) whose
// compared coordinate c passes g strictly between its ends. The order of the
// operations is part of the result, so both searches have their own.
inline float latitude_crossing_position(double c0, double q0, double c1, double q1, double g) {
  return float(q0 + (q1 - q0) / (c1 - c0) * (g - c0));
}
inline float longitude_crossing_position(double c0, double q0, double c1, double q1, double g) {
  return float(q0 + (g - c0) / (c1 - c0) * (q1 - q0));
}

}  // namespace kelvane
