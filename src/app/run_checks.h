// Checks made after the settings summary and before any work: settings that
// cannot make a grid, names the run cannot write and too little disk space.
// (The claim of the run's files then finds another run under way.)
#pragma once

#include <cstdint>
#include <string>

#include "app/command_line.h"
#include "core/grid_settings.h"

namespace kelvane {

// The first problem found with the numbers of the command line, or "".
std::string settings_problem(const Arguments& args, const GridSettings& s);

// The first problem found with the names or the working directory, or "":
// an empty output name or one that names a directory ("", ".", "..", a
// trailing "/"), a quote or a control character in either name, an output
// that would be a work file or lands on a directory, a directory that cannot
// be written.
std::string output_problem(const GridOptions& values);

// Bytes the run's files take at most at once: both pass work files, the
// grid, the image and the border values.
uint64_t disk_space_needed(const GridSettings& s, int spline_border, bool pass_work_files = true);

// A refusal when the working directory's file system has less free space
// than the run needs, or "".
std::string disk_space_problem(const GridSettings& s, int spline_border,
                               bool pass_work_files = true);

}  // namespace kelvane
