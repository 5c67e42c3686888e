/*
 * Indexes a set of contour lines once and then counts how often a given latitude or longitude
 * crosses them. The constructor lays the lines out as loaded data and builds the index from that;
 * the two queries only search it. Both use the one crossing list in State without a lock, so calls
 * on the same object must not overlap.
 */
#include <algorithm>
#include <thread>

#include "index/contour_index.h"
#include "input/contour_loader.h"
#include "input/dataset_writer.h"
#include "interp/crossing_list.h"
#include "kelvane/border_fit.h"

namespace kelvane {

struct EdgeCrossings::State {
  ContourIndex index;
  mutable CrossingList list;
};

namespace {

// The data set's lines as the loader would hold them after reading the files
// that write_contour_data_set makes of them.
ContourData data_of(const std::vector<ContourLine>& lines) {
  ContourData d;
  d.lines.reserve(lines.size());
  for (const ContourLine& line : lines) {
    ContourDataLine l;
    l.attribute = line.attribute;
    // Taken before the line's vertices are appended, so it is their start: lines of 3 and 5 points
    // get 0 and 3.
    l.first_vertex = int32_t(d.vertices.size());
    l.vertex_count = int32_t(line.points.size());
    const LineBox b = line_box(line.points.data(), line.points.size());
    l.lon_min = b.lon_min;
    l.lon_max = b.lon_max;
    l.lat_min = b.lat_min;
    l.lat_max = b.lat_max;
    for (const ContourPoint& p : line.points) d.vertices.push_back({p.lat, p.lon});
    d.lines.push_back(l);
  }
  return d;
}

// The marker for too many crossings is not a count, so it becomes search_limit; that result can
// therefore mean more crossings than it says.
int counted(int n) {
  return n == too_many_crossings ? EdgeCrossings::search_limit : n;
}

}  // namespace

EdgeCrossings::EdgeCrossings(const std::vector<ContourLine>& lines) : state_(new State) {
  // hardware_concurrency may return 0 when the number is unknown.
  const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
  state_->index = build_contour_index(data_of(lines), threads);
}

EdgeCrossings::~EdgeCrossings() = default;

int EdgeCrossings::at_latitude(float lat) const {
  return counted(find_crossings_at_latitude(state_->index, lat, state_->list, search_limit));
}

int EdgeCrossings::at_longitude(float lon) const {
  return counted(find_crossings_at_longitude(state_->index, lon, state_->list, search_limit));
}

}  // namespace kelvane
