// The crossings of one grid line with the contour lines.
#pragma once

#include <vector>

#include "core/error.h"

namespace kelvane {

// Crossings a search may store before the run stops with "Too many hits".
constexpr int crossing_limit = 5000;
// Room for the largest search result plus the two border entries.
constexpr int crossing_capacity = crossing_limit + 2;

// What a search returns instead of a count when the grid line has as many
// crossings as the limit.
constexpr int too_many_crossings = -1;

// The failure of a grid line whose search returned too_many_crossings.
inline Error too_many_hits_error() {
  return Error(ErrorKind::too_many_crossings, "Too many hits\n");
}

// positions[i] is where crossing i lies along the grid line, in degrees of
// the coordinate that varies along it; values[i] is the contour value there.
// A search fills entries from 0 and returns their count. One list per pass
// worker, refilled for every grid line.
struct CrossingList {
  std::vector<float> positions = std::vector<float>(crossing_capacity);
  std::vector<float> values = std::vector<float>(crossing_capacity);
};

}  // namespace kelvane
