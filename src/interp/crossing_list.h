// The crossings of one grid line with the contour lines.
#pragma once

#include <vector>

namespace kelvane {

// Crossings a search may store before the run stops with "Too many hits".
constexpr int crossing_limit = 5000;
// Room for the largest search result plus the two border entries.
constexpr int crossing_capacity = crossing_limit + 2;

// positions[i] is where crossing i lies along the grid line, in degrees of
// the coordinate that varies along it; values[i] is the contour value there.
// Entries 0 to count - 1 are in use. One list per pass worker, refilled for
// every grid line.
struct CrossingList {
  std::vector<float> positions = std::vector<float>(crossing_capacity);
  std::vector<float> values = std::vector<float>(crossing_capacity);
  int count = 0;
};

}  // namespace kelvane
