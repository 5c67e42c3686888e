/*
 * Takes one grid line from its position to a value, distance and result at each node.
 * evaluate_grid_line looks up the position of line i and hands it to evaluate_line_at, which
 * gathers the crossings through line_crossings, sets up the spline and fills the LineNodes. The
 * crossings and spline arrays pass between these steps in the worker's LineScratch, so their order
 * matters. A line with too many crossings is only marked; raise_line_failure turns the mark into
 * an Error.
 */
#include "pipeline/grid_line.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "interp/crossing_order.h"
#include "interp/crossing_search.h"
#include "interp/spline.h"
#include "pipeline/latitude_pass.h"

namespace kelvane {

namespace {

// The index wins when a source holds both, and only the walk over the files takes the stop check.
int search(const CrossingSource& source, LineKind kind, float g, CrossingList& list, int limit) {
  if (source.index) {
    return kind == LineKind::longitude_line
               ? find_crossings_at_longitude(*source.index, g, list, limit)
               : find_crossings_at_latitude(*source.index, g, list, limit);
  }
  return kind == LineKind::longitude_line
             ? find_crossings_at_longitude(*source.files, g, list, limit, source.stop)
             : find_crossings_at_latitude(*source.files, g, list, limit, source.stop);
}

int append_entry(CrossingList& list, int n, float position, float value) {
  if (value == MISSING_DATA_VALUE) return n;
  list.put(n, position, value);
  return n + 1;
}

}  // namespace

int line_crossings(const LineContext& c, LineKind kind, float g, const BorderEntries* border,
                   LineScratch& scratch, int* found) {
  const GridSettings& s = c.s;
  const bool longitude_line = kind == LineKind::longitude_line;
  CrossingList& list = scratch.crossings;
  int n = search(c.source, kind, g, list, c.max_crossings);
  *found = n;
  // The marker is no count, so it must leave before append_entry could take it for a place in the
  // list.
  if (n == too_many_crossings) return n;
  if (border) {
    // Both entries go in behind the crossings, the one at the line's start too, and rely on
    // order_crossings to reach their places. With 3 crossings and two valued entries n becomes 5,
    // while *found stays 3.
    n = append_entry(list, n, longitude_line ? s.upper_left_lat : s.upper_left_lon, border->first);
    n = append_entry(list, n, longitude_line ? s.lower_right_lat : s.lower_right_lon,
                     border->second);
  }
  if (n > 2) n = order_crossings(list, n);
  return n;
}

void evaluate_line_at(const LineContext& c, LineKind kind, float g, const BorderEntries* border,
                      LineScratch& scratch, LineNodes& out) {
  const GridSettings& s = c.s;
  const bool longitude_line = kind == LineKind::longitude_line;
  const std::vector<float>& along = longitude_line ? *c.latitudes : *c.longitudes;
  CrossingList& list = scratch.crossings;

  const int n = line_crossings(c, kind, g, border, scratch, &out.crossings_found);
  out.failure = LineFailure::none;
  // This return comes before out is resized, so out may still hold an earlier line's nodes: check
  // failure before reading them.
  if (n == too_many_crossings) {
    out.failure = LineFailure::too_many_hits;
    return;
  }
  // The count is tested again because merging may have lowered it.
  if (n > 2) {
    // Both vectors grow together to the list's whole size, so testing one is enough and a later
    // line with a few more crossings need not grow them again.
    if (scratch.second_derivs.size() < size_t(n)) {
      scratch.second_derivs.resize(list.positions.size());
      scratch.work.resize(list.positions.size());
    }
    spline_setup(list.positions.data(), list.values.data(), n, natural_end_slope, natural_end_slope,
                 scratch.second_derivs.data(), scratch.work.data(), s.flex);
  }

  const size_t nodes = along.size();
  out.z.resize(nodes);
  out.distance.resize(nodes);
  out.result.resize(nodes);
  // Latitude lines store their distances in degrees of latitude; in planar
  // coordinates both directions measure alike.
  const bool weighed = !longitude_line && !c.planar;
  // At latitude 60 the factor is about 0.5, so a distance of 2 degrees of longitude is stored as
  // 1.
  const float factor = weighed ? line_factor(g) : 1.0f;
  // The nodes come in order along the line (southward on longitude lines,
  // eastward on latitude lines), so the cursor mostly steps from interval to
  // interval instead of searching.
  SplineCursor spline(list.positions.data(), list.values.data(), scratch.second_derivs.data(), n);
  spline.evaluate_all(along.data(), nodes, out.z.data(), out.distance.data(), out.result.data(),
                      c.tolerance, c.iso_v);
  for (size_t j = 0; j < nodes; ++j) {
    // Crossings a hair apart make float32 slopes overflow, and the spline
    // then has no finite value there: the node gets no value.
    if (!std::isfinite(out.z[j])) {
      out.z[j] = MISSING_DATA_VALUE;
      out.distance[j] = not_evaluated_distance;
      out.result[j] = int8_t(spline_no_value);
    }
    // The factor goes over every node of a weighed line, those just set to not_evaluated_distance
    // included.
    if (weighed) out.distance[j] = factor * out.distance[j];
  }
}

void evaluate_grid_line(const LineContext& c, LineKind kind, int64_t i, const BorderEntries* border,
                        LineScratch& scratch, LineNodes& out) {
  const float g =
      kind == LineKind::longitude_line ? (*c.longitudes)[size_t(i)] : (*c.latitudes)[size_t(i)];
  evaluate_line_at(c, kind, g, border, scratch, out);
}

void raise_line_failure(LineFailure failure, LineKind kind, float g, int64_t index, int limit) {
  if (failure != LineFailure::too_many_hits) return;
  const bool longitude_line = kind == LineKind::longitude_line;
  char where[160];
  if (index >= 0)
    std::snprintf(where, sizeof where, "%s line %lld of the grid (%s %.9g)",
                  longitude_line ? "longitude" : "latitude", static_cast<long long>(index),
                  longitude_line ? "longitude" : "latitude", double(g));
  else
    std::snprintf(where, sizeof where, "the border's edge along %s %.9g",
                  longitude_line ? "longitude" : "latitude", double(g));
  Error error = too_many_hits_error();
  error.set_note(std::string(where) + " meets " + std::to_string(limit) +
                 " contour line crossings, the limit of one grid line");
  throw error;
}

}  // namespace kelvane
