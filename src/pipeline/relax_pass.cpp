/*
 * Turns a combined grid and the two passes' border tables into relaxed values, and supplies the
 * median segment length its weights depend on. A first parallel sweep measures every longitude
 * line over the window's rows. A second measures the latitude lines and joins both bands of each
 * node into a RelaxNode, after which relax_rows solves for the values. Both sweeps borrow the run
 * state's scratch spaces, one per worker, and read its line positions and line context, which must
 * be filled beforehand. Segment lengths and crossing distances are both divided by
 * relax_node_spacing, so the two are comparable in relax_node.
 */
#include "pipeline/relax_pass.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pipeline/latitude_pass.h"
#include "pipeline/ordered_lines.h"
#include "pipeline/relax.h"

namespace kelvane {

namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

// Lines shared out among the workers, each line on one worker with its
// scratch.
template <typename F>
void each_line(PipelineState& st, int64_t lines, const F& f) {
  constexpr int64_t part_unit = 4096;  // run_in_parallel's smallest part
  run_in_parallel(lines * part_unit, st.threads, [&](int64_t begin, int64_t end, int worker) {
    for (int64_t i = begin / part_unit; i < end / part_unit; ++i) f(i, st.scratch[size_t(worker)]);
  });
}

// The bands of the nodes along[] on the line of the given kind at g.
void bands_of_line(PipelineState& st, LineKind kind, float g, int64_t index,
                   const BorderEntries* border, const std::vector<float>& along, double spacing,
                   LineScratch& scratch, LineBand* out) {
  int found = 0;
  const int n = line_crossings(st.lines, kind, g, border, scratch, &found);
  // The sentinel must be ruled out before n serves as a count of crossings.
  if (n == too_many_crossings)
    raise_line_failure(LineFailure::too_many_hits, kind, g, index, st.lines.max_crossings);
  // The crossings lie in the worker's scratch, so the bands are taken from them before its next
  // line reuses it.
  line_bands(scratch.crossings.positions.data(), scratch.crossings.values.data(), n, along.data(),
             along.size(), spacing, st.lines.tolerance, out);
}

}  // namespace

// The result is never 0, so callers may divide by it. With dlat 0.01, dlon 0.02 and a middle
// latitude of 60 degrees, both factors are 0.01 and so is the spacing.
double relax_node_spacing(const GridSettings& s, bool planar) {
  const double middle = (double(s.upper_left_lat) + double(s.lower_right_lat)) / 2.0;
  const double across = std::fabs(double(s.dlat));
  const double along = std::fabs(double(s.dlon)) * (planar ? 1.0 : std::cos(middle * degree));
  if (across > 0.0 && along > 0.0) return std::sqrt(across * along);
  if (across > 0.0) return across;
  if (along > 0.0) return along;
  return 1.0;
}

double median_segment_in_spacings(const ContourData& data, const GridSettings& s, bool planar) {
  const double h = relax_node_spacing(s, planar);
  std::vector<double> lengths;
  lengths.reserve(data.vertices.size());
  for (const ContourDataLine& line : data.lines)
    for (int32_t k = 1; k < line.vertex_count; ++k) {
      const ContourVertex& a = data.vertices[size_t(line.first_vertex + k - 1)];
      const ContourVertex& b = data.vertices[size_t(line.first_vertex + k)];
      const double dy = double(b.lat) - a.lat;
      const double dx = (double(b.lon) - a.lon) *
                        (planar ? 1.0 : std::cos((double(a.lat) + double(b.lat)) / 2.0 * degree));
      const double length = std::sqrt(dx * dx + dy * dy) / h;
      // A NaN would break the ordering that the median's nth_element relies on.
      if (std::isfinite(length)) lengths.push_back(length);
    }
  return median_segment_length(lengths);
}

double median_segment_of_files(ContourFileSet& files, const GridSettings& s) {
  ContourData data;
  std::string error;
  // With a median of 1 the weight depends on the distance alone.
  if (!load_contour_data(files, data, &error)) return 1.0;
  return median_segment_in_spacings(data, s);
}

std::vector<float> relax_grid_rows(PipelineState& st, LineRange rows,
                                   const BorderTable& longitude_border,
                                   const BorderTable& latitude_border, const float* combined,
                                   double median_segment, int iterations) {
  const GridSettings& s = st.s;
  const int64_t cols = s.nlon, count = rows.count();
  const bool planar = st.options->planar;
  const double h = relax_node_spacing(s, planar);
  // The window's rows of every longitude line, line after line.
  const std::vector<float> window_latitudes(st.latitudes.begin() + rows.first,
                                            st.latitudes.begin() + rows.end);
  // Stored line after line, so each worker fills a stretch of its own. With 3 rows and 4 columns,
  // the node at row 1, column 2 has its band at 2 * 3 + 1 = 7 but its RelaxNode at 1 * 4 + 2 = 6.
  std::vector<LineBand> longitude_bands(size_t(count * cols));
  each_line(st, cols, [&](int64_t i, LineScratch& scratch) {
    bands_of_line(st, LineKind::longitude_line, st.longitudes[size_t(i)], i,
                  longitude_border.entries_of(i), window_latitudes, h, scratch,
                  &longitude_bands[size_t(i * count)]);
  });
  std::vector<RelaxNode> nodes(size_t(count * cols));
  // Needs the first sweep complete, as one row reads a band from every longitude line.
  each_line(st, count, [&](int64_t k, LineScratch& scratch) {
    // k counts within the window and indexes combined and nodes; r counts within the grid and
    // indexes the latitudes and the border table.
    const int64_t r = rows.first + k;
    const float g = st.latitudes[size_t(r)];
    std::vector<LineBand> bands(static_cast<size_t>(cols));
    // Dividing h by the cosine shrinks longitude differences to their metric length: at 60 degrees
    // with h = 0.01, a difference of 0.02 is one spacing.
    bands_of_line(st, LineKind::latitude_line, g, r, latitude_border.entries_of(r), st.longitudes,
                  planar ? h : h / std::cos(double(g) * degree), scratch, bands.data());
    for (int64_t c = 0; c < cols; ++c)
      nodes[size_t(k * cols + c)] =
          relax_node(combined[size_t(k * cols + c)], longitude_bands[size_t(c * count + k)],
                     bands[size_t(c)], median_segment);
  });
  longitude_bands = {};
  // Esc, or a progress function that asks to stop, ends the relaxation
  // between two steps.
  PipelineObserver& observer = *st.observer;
  return relax_rows(nodes.data(), count, cols, iterations, st.threads,
                    [&observer] { return observer.stop_requested(); });
}

}  // namespace kelvane
