// Counting where grid lines cross the contour lines of a data set, with the
// same in-memory search that kelvane runs, so that kelprep knows before the
// run what kelvane's spline border will find on the grid's edges. This is the
// one place where kelprep calls the core's crossing search.
#pragma once

#include <memory>
#include <vector>

#include "input/dataset_writer.h"

namespace kelvane {

class EdgeCrossings {
 public:
  // Indexes the lines as kelvane reads them back from the data set they are
  // written to: each with the bounding box of its points.
  explicit EdgeCrossings(const std::vector<ContourLine>& lines);
  ~EdgeCrossings();
  EdgeCrossings(const EdgeCrossings&) = delete;
  EdgeCrossings& operator=(const EdgeCrossings&) = delete;

  // The crossings of the whole latitude line lat, or longitude line lon,
  // before merging; search_limit when there are at least that many.
  int at_latitude(float lat) const;
  int at_longitude(float lon) const;

  // The most crossings that kelvane's border search takes from one edge.
  static constexpr int search_limit = 5000;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kelvane
