// The program's side of its command line: the video letter, which the
// display needs before anything else, and the run's settings and options
// from the command line the library reads (kelvane/command_line.h), with the
// range line of the summary.
#pragma once

#include <string>
#include <vector>

#include "core/grid_settings.h"
#include "kelvane/command_line.h"

namespace kelvane {

using Arguments = std::vector<std::string>;  // the arguments after the program name

constexpr size_t positional_argument_count = command_line_positionals;

// The grid options together with what only the program's own view of the
// run uses.
struct RunOptions : GridOptions {
  bool save_picture = false;  // "/p": save the final progress screen as <out>.png
};

// The video letter that the arguments select: the last argument after the two
// names whose first character is '/' and whose second is A, B, X or Y (either
// case), upper-cased; 0 when none does. "/b" thus also selects type B.
char scan_video_switches(const Arguments& args);

// The run's options from the command line: the names and the switches.
RunOptions run_options_of(const CommandLine& c);

// The run's settings from the command line's grid, the lower-right corner
// derived; the Z range is left for the attribute scan.
GridSettings grid_settings_of(const CommandLine& c);

// The range line of the summary, once max_z and min_z are known.
void print_z_range(const GridSettings& s);

}  // namespace kelvane
