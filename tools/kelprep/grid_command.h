// The kelvane command line that kelprep composes for its grid.
#pragma once

#include <string>
#include <vector>

#include "kelvane/grid_placement.h"

namespace kelvane {

// The kelvane switches that kelprep can pass on.
struct KelvaneSwitches {
  bool spline_border = false;     // "/b"
  bool allow_violations = false;  // "/v OFF"
  bool save_picture = false;      // "/p"
  bool exact_positions = false;   // "/g"
  int relax_steps = 0;            // "/r K"; 0: no relaxation
};

// The kelvane command line, program name first:
// kelvane in out lat lon dlat dlon nlat nlon flex [/b] [/v OFF] [/p] [/g].
std::vector<std::string> kelvane_arguments(const std::string& input_name,
                                           const std::string& output_name, const GridGeometry& grid,
                                           float flex, const KelvaneSwitches& switches);

// The arguments as one line that a POSIX shell reads back as the same words.
std::string shell_line(const std::vector<std::string>& args);

}  // namespace kelvane
