// Ordering a grid line's crossings by position and merging equal positions,
// so that the spline sees strictly increasing positions.
#pragma once

#include "interp/crossing_list.h"

namespace kelvane {

// Sorts entries 0 to n - 1 of list by position and merges runs of exactly
// equal positions into one entry. Returns the new count (at most n); on
// return positions[0 .. count - 1] are strictly increasing and each value
// still belongs to its position.
//
// Crossings of equal position keep their order of discovery (contour line,
// then point, then any border entries appended after them), so the entry that
// survives a merge, the last of its run, is the same on every machine and for
// every search strategy that discovers crossings in the same order.
int order_crossings(CrossingList& list, int n);

// Collapses each run of equal positions in sorted arrays to its last entry
// and returns the count after merging.
int merge_equal_positions(float* positions, float* values, int n);

}  // namespace kelvane
