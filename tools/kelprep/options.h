// kelprep's command line: the options, their parsing, and the help text.
#pragma once

#include <string>
#include <vector>

#include "contour_reader.h"
#include "grid_command.h"

namespace kelvane {

struct KelprepOptions {
  ReadRequest read;         // source, layer, elevation and coordinate system
  std::string data_set;     // base name of the data set to write
  std::string output_name;  // kelvane's output name (default: data_set)
  bool have_extent = false;
  GeoExtent extent;  // with have_extent: the grid covers this, not the data
  GridRequest grid;
  float flex = 0.5f;
  KelvaneSwitches switches;
  bool run = false;  // start kelvane with the composed command line
};

enum class ParseOutcome {
  proceed,      // options complete
  help,         // --help was asked for
  usage_error,  // *error says what is wrong
};

// Reads the arguments after the program name into *options.
ParseOutcome parse_options(const std::vector<std::string>& args, KelprepOptions* options,
                           std::string* error);

// The usage synopsis, and the full help (synopsis, description, every option).
std::string usage_synopsis();
std::string help_text();

}  // namespace kelvane
