// Checks made after the settings summary and before any work: settings that
// cannot make a grid, names the run cannot write, too little disk space, and
// another run under way in the same directory.
#pragma once

#include <cstdint>
#include <string>

#include "app/command_line.h"
#include "core/grid_settings.h"

namespace kelvane {

// The first problem found with the numbers of the command line, or "".
std::string settings_problem(const Arguments& args, const GridSettings& s);

// The first problem found with the output name or the working directory, or "".
std::string output_problem(const GridOptions& values);

// Bytes the run's files take at most at once: both pass work files, the
// grid, the image and the border values.
uint64_t disk_space_needed(const GridSettings& s, int spline_border);

// A refusal when the working directory's file system has less free space
// than the run needs, or "".
std::string disk_space_problem(const GridSettings& s, int spline_border);

// Takes the advisory lock of the working directory for the rest of the
// process; false when another run holds it.
bool lock_working_directory();

}  // namespace kelvane
