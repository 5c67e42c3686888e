// kelprep's command line: the options, their parsing, and the help text.
#pragma once

#include <string>
#include <vector>

#include "contour_reader.h"
#include "grid_command.h"

namespace kelvane {

// What kelprep writes from kelvane's grid after a run, through GDAL.
struct RasterRequest {
  std::string format;                         // -of: a GDAL driver; "" to follow -o
  std::vector<std::string> creation_options;  // -co NAME=VALUE, in order
  std::string target_srs;                     // -t_srs: warp into this CRS
  std::string resampling;                     // -r: "" for near, GDAL's default
  bool fill = false;                          // -fill: fill holes inside the data
};

struct KelprepOptions {
  ReadRequest read;         // source, layer, elevation and coordinate system
  std::string data_set;     // base name of the data set to write
  std::string output_name;  // -o as given: kelvane's output name, or an output
                            // raster's file name (default: data_set)
  bool have_extent = false;
  GeoExtent extent;  // with have_extent: the grid covers this, not the data
  std::string like;  // -like: take the grid of this raster
  GridRequest grid;
  float flex = 0.5f;
  KelvaneSwitches switches;
  RasterRequest raster;
  bool run = false;    // start kelvane with the composed command line
  bool batch = false;  // with run: kelvane's standard input at its end
  bool quiet = false;  // -q: only errors and warnings
};

enum class ParseOutcome {
  proceed,      // options complete
  help,         // --help was asked for
  version,      // --version was asked for
  usage_error,  // *error says what is wrong
};

// Reads the arguments after the program name into *options.
ParseOutcome parse_options(const std::vector<std::string>& args, KelprepOptions* options,
                           std::string* error);

// The usage synopsis, the full help (synopsis, description, every option),
// and the version line.
std::string usage_synopsis();
std::string help_text();
std::string version_text();

// The resampling methods that -r accepts, as GDAL's warper names them.
const std::vector<std::string>& resampling_methods();

}  // namespace kelvane
