// Grids in a projected CRS, made natively: the contours transformed into it,
// held as offsets from the grid's north-west node and gridded there in the
// library's planar coordinates, with no warp and no second interpolation.
#pragma once

#include <string>
#include <vector>

#include "contour_reader.h"
#include "grid_command.h"
#include "kelvane/border_fit.h"
#include "kelvane/contour_lines.h"
#include "kelvane/grid_placement.h"
#include "kelvane/kelvane.h"
#include "options.h"
#include "raster_output.h"

namespace kelvane {

// The projected CRS that the grid is made in, as WKT: the -like raster's when
// it is a north-up projected grid, else -t_srs when it names a projected CRS;
// "" for a grid in longitude/latitude (made as before, and warped to a
// geographic -t_srs). Returns false with a message for an -t_srs that GDAL
// cannot read, and for -snap with a projected -t_srs (-snap serves the
// float32 running positions of a longitude/latitude grid; a native grid has
// none).
bool native_grid_crs(const KelprepOptions& o, const LikeRaster* like, std::string* wkt,
                     std::string* error);

// The grid: the -like raster's own nodes, or -te (else lines_extent, the
// points' extent) with -tr, -ts and -tap in the CRS's units, as gdalwarp
// makes it.
bool native_raster_grid(const KelprepOptions& o, const LikeRaster* like,
                        const GeoExtent& lines_extent, RasterGrid* grid, std::string* error);

// The lines as offsets from the grid's north-west node (x eastward as the
// longitude, y northward as the latitude), each rounded once to float32 from
// double.
std::vector<ContourLine> offset_lines(const ContourRead& read, const RasterGrid& grid);

// The lines as the library's contour set.
ContourSet contour_set_of(const std::vector<ContourLine>& lines);

// The raster grid with the library's planar settings for it: the north-west
// node at offset 0, the float32 spacings.
ComposedGrid offset_grid(const RasterGrid& grid);

// -border on a native grid: the border fit on the offset lines, with the
// edges named by their y and x. On a grid that kelprep chose an edge with
// too few crossings moves inwards; on one given by -te or -like the message
// names the edge and how far the data reach.
bool fit_native_border(const std::vector<ContourLine>& lines, const KelprepOptions& o,
                       ComposedGrid* grid, BorderInset* inset, std::string* error);

// The library's planar grid for the offset grid: row 0 at its north offset,
// column 0 at its west one, the float32 spacings, exact positions.
GridSpec native_spec(const ComposedGrid& grid, float flex, const KelvaneSwitches& switches);

}  // namespace kelvane
