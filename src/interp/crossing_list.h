// The crossings of one grid line with the contour lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/error.h"
#include "core/grid_settings.h"

namespace kelvane {

// Room for the most crossings a line keeps under the program's limit (one
// fewer than the limit) plus the two border entries.
constexpr int crossing_capacity = crossing_limit + 2;

// What a search returns instead of a count when the grid line has as many
// crossings as the limit.
constexpr int too_many_crossings = -1;

// Whether a search that has stored count crossings has reached limit (0: no
// limit, which nothing reaches).
constexpr bool reaches_crossing_limit(int count, int limit) {
  return limit > 0 && count >= limit;
}

// The failure of a grid line whose search returned too_many_crossings.
inline Error too_many_hits_error() {
  return Error(ErrorKind::too_many_crossings, "Too many hits\n");
}

// positions[i] is where crossing i lies along the grid line, in degrees of
// the coordinate that varies along it; values[i] is the contour value there.
// A search fills entries from 0 and returns their count. One list per pass
// worker, refilled for every grid line: it starts with room for the lines the
// program's limit lets through and grows to the most crossings a line of the
// worker has had.
struct CrossingList {
  std::vector<float> positions = std::vector<float>(crossing_capacity);
  std::vector<float> values = std::vector<float>(crossing_capacity);

  // Stores entry i; when i lies past the room, the room at least doubles and
  // the entries before i are kept.
  void put(int i, float position, float value) {
    if (size_t(i) >= positions.size()) {
      const size_t room = std::max<size_t>({size_t(i) + 1, 2 * positions.size(), 64});
      positions.resize(room);
      values.resize(room);
    }
    positions[size_t(i)] = position;
    values[size_t(i)] = value;
  }
};

}  // namespace kelvane
