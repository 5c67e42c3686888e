// The relaxation of a combined grid (pipeline/relax.h): every grid line's
// crossings are searched, bordered, ordered and merged again exactly as its
// pass took them, and give the bands and distances of its nodes; then the
// solver runs on the whole grid.
#pragma once

#include <cstdint>
#include <vector>

#include "core/grid_settings.h"
#include "input/contour_files.h"
#include "input/contour_loader.h"
#include "pipeline/border.h"
#include "pipeline/pipeline_state.h"

namespace kelvane {

// The grid's node spacing in degrees of latitude: the geometric mean of the
// row spacing and the column spacing times the cosine of the grid's middle
// latitude (the one of them that is not 0 when the other is; 1 when both are);
// planar: in the grid's units, without the cosine.
double relax_node_spacing(const GridSettings& s, bool planar = false);

// The median length of the data set's segments (between consecutive points
// of a line; longitudes times the cosine of the segment's middle latitude)
// in node spacings; planar: without the cosine.
double median_segment_in_spacings(const ContourData& data, const GridSettings& s,
                                  bool planar = false);

// The same for the data set of the open files, loaded for this alone (a data
// set the run walks instead of indexing); 1 when it does not load whole.
double median_segment_of_files(ContourFileSet& files, const GridSettings& s);

// The relaxed values of the grid rows `rows` (all of them for a whole run),
// from the combined values of those rows (rows.count() x nlon, row-major)
// and the passes' border tables. The rows are taken as a grid of their own:
// a window of the grid gives the whole grid's values on the rows that lie
// relax_halo_rows(iterations) or more from its cut edges. A line whose
// crossings are too many fails as in its pass.
std::vector<float> relax_grid_rows(PipelineState& st, LineRange rows,
                                   const BorderTable& longitude_border,
                                   const BorderTable& latitude_border, const float* combined,
                                   double median_segment, int iterations);

}  // namespace kelvane
