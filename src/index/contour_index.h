// The crossing search from memory: the same crossings as the file walk, found
// through an index of the data set instead of a walk over all of it.
//
// The data set is loaded once (input/contour_loader.h) and every point of
// every line becomes one interval per search axis (index/contour_interval.h):
// the closed range of the compared coordinate over which that point can yield
// a crossing, cut to its line's header box. A grid line g then only looks at
// the intervals that contain g, which are its crossings and, at most, as many
// segments that start on g and leave it.
//
// Per axis the intervals are held by two structures. Short intervals, nearly
// all of them for contour data, are listed in uniform buckets
// (index/contour_interval_buckets.h), in ascending point order within each
// bucket; the few long ones go into a centred interval tree
// (index/contour_interval_tree.h). A query reads the one bucket of g, keeps
// the entries that contain g, collects the tree's intervals that contain g
// and sorts them (there are few), and merges the two streams by point index.
// Points are numbered line after line in line order and within a line in
// stored order, so this is the walk's order of discovery: line k ascending,
// then point j ascending.
//
// Each candidate is then decided exactly as the walk decides it, on the same
// float32 coordinates:
//   - its compared coordinate c equals g: a crossing at the vertex, at the
//     point's other coordinate q;
//   - otherwise the previous point's c' equals g: the segment starts on the
//     grid line, no crossing;
//   - otherwise g lies strictly between c' and c: a crossing inside the
//     segment, at latitude_crossing_position or longitude_crossing_position
//     (crossing_search.h), double arithmetic from the float32 inputs in the
//     walk's order of operations, rounded to float32.
// A first point of a line is only a candidate when its c equals g, so it
// never reaches the second and third rule.
//
// Cost of a query: the crossings and the bucket's other entries, plus the
// tree's depth and a sort of its few results; not the size of the data set.
// Building costs three linear passes over the points per axis, shared out
// among threads, plus a sort of the long intervals. Memory: the points and
// their values, and a little more than one bucket entry of 12 bytes per point
// and axis.
//
// An index is immutable once built. The searches only read it and keep their
// scratch per thread, so any number of threads may search one index at once.
#pragma once

#include <vector>

#include "index/contour_interval_buckets.h"
#include "index/contour_interval_tree.h"
#include "index/contour_storage.h"
#include "input/contour_loader.h"
#include "interp/crossing_list.h"

namespace kelvane {

// The intervals of one search axis.
struct ContourAxisIndex {
  ContourIntervalBuckets buckets;      // the short intervals
  ContourIntervalTree long_intervals;  // those that would span too many buckets
};

struct ContourIndex {
  std::vector<ContourVertex> vertices;       // every line's points, line after line
  UninitialisedVector<float> vertex_values;  // each point's line attribute, as float32
  ContourAxisIndex latitude;                 // compared coordinate lat: latitude lines
  ContourAxisIndex longitude;                // compared coordinate lon: longitude lines
};

// Builds the index of a loaded data set with up to `threads` threads (1 or
// less: on the caller's thread alone). The layout of the buckets may differ
// with the number of threads, the searches' results never do.
// The index takes over the points; pass the data with std::move to spare a
// copy. Lines whose box is empty or not a number contribute no intervals, as
// the walk never reads them.
ContourIndex build_contour_index(ContourData data, int threads = 1);

// Fills list with the crossings of latitude line phi, exactly those of the
// file walk and in its order, and returns their count. Returns
// too_many_crossings, with the entries unspecified, when the crossings number
// limit or more, where the walk stops the run; so with limit 5000 at most 4999
// are returned. With limit 0 there is no limit. The list grows as crossings
// come, to as many entries as the line has. A NaN phi has no crossings.
int find_crossings_at_latitude(const ContourIndex& index, float phi, CrossingList& list, int limit);

// The same for longitude line lambda.
int find_crossings_at_longitude(const ContourIndex& index, float lambda, CrossingList& list,
                                int limit);

}  // namespace kelvane
