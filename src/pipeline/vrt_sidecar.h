// The GIS sidecar of the output grid: <out>.vrt, a GDAL virtual raster that
// describes the raw float32 grid <out>.d32 as it lies on disk, georeferenced in
// WGS 84 longitude/latitude, so that GIS tools open the grid directly.
#pragma once

#include <array>
#include <string>

#include "core/grid_settings.h"

namespace kelvane {

// Writes output_name + ".vrt" for the grid output_name + ".d32" of the run
// described by s (nlon columns by nlat rows, row 0 at upper_left_lat, nodes as
// pixel centres, -9999 as no-data). The file is written under a temporary name
// and renamed into place when complete. Returns false with a message in *error
// when it cannot be written; no partial file is left behind.
bool write_vrt_sidecar(const GridSettings& s, const std::string& output_name, std::string* error);

// GDAL's geotransform of the grid of the run described by s, nodes as pixel
// centres: the raster's outer edge lies half a spacing beyond the first node
// in each direction, from the float32 corner and spacings the run uses.
std::array<double, 6> grid_geotransform(const GridSettings& s);

// The name of the grid file as the sidecar of output_name refers to it: the
// grid lies beside its .vrt.
std::string vrt_data_file_name(const std::string& output_name);

// The text of the virtual raster for the run described by s, whose grid file
// is data_file_name (a name relative to the directory of the .vrt). With
// decimals above 0 (a data set of decimal elevations, input/data_set_scale.h)
// the band carries the scale 10^-decimals, so that the grid reads in the
// elevations' units; with 0 the text has no scale.
std::string vrt_sidecar_text(const GridSettings& s, const std::string& data_file_name,
                             int decimals = 0);

}  // namespace kelvane
