// One grid line's evaluation, the same for both passes and the border edges:
// the crossing search, the border entries, ordering and merging, the spline
// with natural ends, and its value, distance and check result at every node
// of the line. It reads only shared, unchanging state
// and its own scratch, so lines can be evaluated on any thread; what the run
// does with a line (drawing, counting, storing) happens in line order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/grid_settings.h"
#include "index/contour_index.h"
#include "input/contour_files.h"
#include "interp/crossing_list.h"
#include "interp/crossing_search.h"

namespace kelvane {

// Where a run finds its crossings: the in-memory index, or (without one) the
// walk over the open files, which only the run's main thread may use and
// which asks `stop` once per contour line.
struct CrossingSource {
  ContourFileSet* files = nullptr;
  const ContourIndex* index = nullptr;
  StopCheck stop;
};

enum class LineKind {
  longitude_line,  // constant longitude; nodes at the row latitudes
  latitude_line,   // constant latitude; nodes at the column longitudes
};

// The two border entries of a grid line; a value equal to the missing-data
// marker is left out of the line.
struct BorderEntries {
  float first;   // at the line's start (upper_left_lat or upper_left_lon)
  float second;  // at its end (lower_right_lat or lower_right_lon)
};

// What is the same for every line of a run.
struct LineContext {
  GridSettings s;
  CrossingSource source;
  float tolerance = 0.0f;  // attribute_step as float32
  int iso_v = 1;
  int max_crossings = crossing_limit;              // crossings that fail a line; 0: no limit
  bool planar = false;                             // distances along every line unweighed
  const std::vector<float>* latitudes = nullptr;   // row positions
  const std::vector<float>* longitudes = nullptr;  // column positions
};

// Scratch space of one worker, overwritten by every line and grown to the
// most crossings a line of the worker has had.
struct LineScratch {
  CrossingList crossings;
  std::vector<float> second_derivs;
  std::vector<float> work;
};

enum class LineFailure {
  none,
  too_many_hits,  // the search reached its limit
};

// A grid line's nodes, index j along the line. distance is as stored in the
// work files: on latitude lines already times the line's cosine factor.
struct LineNodes {
  std::vector<float> z, distance;
  std::vector<float> view;  // the observer's own per-node values (prepare_line)
  std::vector<int8_t> result;
  int crossings_found = 0;  // count of the search, before border entries and merging
  LineFailure failure = LineFailure::none;
};

// The crossings of the line of the given kind at position g as its spline
// takes them, in scratch.crossings: searched, with the border entries (border
// may be null), ordered and merged when there are more than two. Returns
// their count, or too_many_crossings when the search reached its limit;
// *found receives the search's own count.
int line_crossings(const LineContext& c, LineKind kind, float g, const BorderEntries* border,
                   LineScratch& scratch, int* found);

// Evaluates grid line i of the given kind (border may be null). When the
// search finds too many crossings, out.failure says so and the nodes are left
// unset; a fault of the data set met by the walk is thrown as an Error.
void evaluate_grid_line(const LineContext& c, LineKind kind, int64_t i, const BorderEntries* border,
                        LineScratch& scratch, LineNodes& out);

// The same for a line at position g that is not one of the grid's lines (a
// border edge), with its nodes at the positions of the other axis.
void evaluate_line_at(const LineContext& c, LineKind kind, float g, const BorderEntries* border,
                      LineScratch& scratch, LineNodes& out);

// Throws the Error of a line whose evaluation failed, its note naming the
// line (grid line index of the kind at position g; a negative index for a
// border edge) and the limit it reached; nothing for none.
void raise_line_failure(LineFailure failure, LineKind kind, float g, int64_t index, int limit);

}  // namespace kelvane
