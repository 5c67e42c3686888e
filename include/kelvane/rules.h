// The rules around the engine that every front end needs (the program's
// helpers, the Python module, the QGIS plugin, the distributed module), in
// one place:
//   kelvane/elevations.h      decimal elevations: the factor, the float32
//                             bound, the worst rounding, the scale of the
//                             grid's .vrt and rasters (<base>.zscale)
//   kelvane/grid_placement.h  where a grid's nodes lie: gdalwarp's -te, -tr,
//                             -ts, -tap, a raster's own nodes, float64
//                             geotransforms, drift-free float32 positions
//   kelvane/contour_lines.h   lines into a data set: splits at 32,767 points
//                             and at the antimeridian, the refusal of a grid
//                             that spans it
//   kelvane/border_fit.h      the crossings the spline border needs on every
//                             edge of the grid
// None of them needs GDAL: they take plain numbers and arrays, and the front
// ends make the GDAL calls.
#pragma once

#include "kelvane/border_fit.h"
#include "kelvane/contour_lines.h"
#include "kelvane/elevations.h"
#include "kelvane/grid_placement.h"
