// One contour point's reach along the compared coordinate of a search.
//
// For the latitude search the compared coordinate c of a point is its
// latitude, for the longitude search its longitude. Point j of a line can
// yield a crossing with grid line g only when g lies in the closed range
// [lo, hi]: for the first point of a line the range is the point's own c (a
// vertex on g), for any later point the range from the smaller to the larger c
// of the segment that ends at it. The range is cut to the line's header box
// (the walk reads the line only when g lies in the box), and points whose cut
// range is empty have no interval at all.
//
// Every interval that contains g is a candidate; the only candidates that do
// not cross are segments that start exactly on g and leave it, and each of
// those follows a vertex on g that does cross. So the candidates of a grid
// line number at most twice its crossings.
#pragma once

#include <cstdint>

namespace kelvane {

struct ContourInterval {
  float lo;
  float hi;
  int32_t vertex;  // the point's index in the index's vertex list
};

}  // namespace kelvane
