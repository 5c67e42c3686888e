// The gridding run: progress screen, optional spline border, longitude pass
// into "temp1.d32", latitude pass into "temp2.d32", their combination into
// <out>.d32 and "temp.dat", the run report and the labels.
#pragma once

#include <cstddef>

#include "input/contour_files.h"
#include "core/grid_settings.h"

namespace kelvane {

// Nodes the longitude pass keeps in memory by default: as many whole columns
// as fit are saved to "temp1.d32" at a time. Always at least one column.
constexpr size_t default_node_buffer_nodes = size_t(1) << 22;

// The node buffer's size for a grid: the default (or KELVANE_NODE_BUFFER, a
// node count, for tests of the chunking), at least one column, and no more
// than the whole grid.
size_t node_buffer_nodes(const GridSettings& s);

// Runs the whole gridding run with the run's settings; returns 1 once the
// labels are written. Every failure ends the run.
int run_pipeline(GridSettings s, const GridOptions& values, ContourFileSet& files);

}  // namespace kelvane
