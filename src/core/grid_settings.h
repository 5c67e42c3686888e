// The grid a run makes: the one record of grid geometry and Z range that the
// command line and the attribute scan fill, the options of the gridding
// beside it, and the values every part of the computation shares.
#pragma once

#include <cstdint>
#include <string>

namespace kelvane {

// Float32 and integer grid parameters and their derived corner. Filled once by
// the command line and the attribute scan, then passed by value to the
// pipeline. The corner is computed in double from the float32 fields and
// stored back as float32.
struct GridSettings {
  float upper_left_lat = 0.0f;   // northern edge: latitude of latitude line 0
  float lower_right_lat = 0.0f;  // upper_left_lat - (nlat - 1) * dlat
  float lower_right_lon = 0.0f;  // (nlon - 1) * dlon + upper_left_lon
  float upper_left_lon = 0.0f;   // western edge: longitude of longitude line 0
  float max_z = 0.0f;            // largest contour value of the data set
  float min_z = 0.0f;            // smallest contour value
  float dlat = 0.0f;             // spacing of the latitude lines, southward
  float dlon = 0.0f;             // spacing of the longitude lines, eastward
  float flex = 0.0f;             // spline flexibility, 0 (straight) to 1 (full)
  int32_t nlat = 0;              // number of latitude lines (grid rows)
  int32_t nlon = 0;              // number of longitude lines (grid columns)
};

// The settings of a grid from its corner, spacings, counts and flexibility,
// with the lower-right corner derived in double and rounded to float32. The
// one builder of settings, for the command line, the library and the tests;
// the Z range is left for the attribute scan.
GridSettings make_grid_settings(float upper_left_lat, float upper_left_lon, float dlat, float dlon,
                                int32_t nlat, int32_t nlon, float flex);

// The ten-digit degree-to-radian factor used for every cosine of the run.
constexpr double degree_to_radian = 0.01745329251;

// The marker of a node without value, in every grid and work file.
constexpr float MISSING_DATA_VALUE = -9999.0f;

// Largest number of lines in one direction that a run accepts.
constexpr int32_t max_grid_lines = 1000000;

// The program's limit of crossings per grid line: a grid line whose search
// finds this many stops the run with "Too many hits" (so a line keeps at most
// one fewer). The run's own limit is GridOptions::max_crossings.
constexpr int crossing_limit = 5000;

// The options of a gridding run beside its settings record.
struct GridOptions {
  std::string input_name;
  std::string output_name;
  int spline_border = 0;               // "/b": splined border values at the grid's edges
  int IsoV = 1;                        // 1: spline values are held within the isopleth limits
  int32_t attribute_step = 0;          // tolerance for intervals between equal contour values
  bool exact_positions = false;        // "/g": node positions from index times spacing
  int max_crossings = crossing_limit;  // crossings per grid line that stop the run; 0: no limit
  int relax_iterations = 0;  // "/r": steps of the relaxation after the combination; 0: none
  // Planar coordinates (offsets in a projected CRS): latitude lines weigh
  // their distances by 1, not by the cosine of their latitude.
  bool planar = false;
};

}  // namespace kelvane
