// The check of disk space made after the command line's refusals
// (kelvane/command_line.h) and before any work. (The claim of the run's files
// then finds another run under way.)
#pragma once

#include <cstdint>
#include <string>

#include "core/grid_settings.h"

namespace kelvane {

// Bytes the run's files take at most at once: both pass work files, the
// grid, the image and the border values.
uint64_t disk_space_needed(const GridSettings& s, int spline_border, bool pass_work_files = true);

// A refusal when the working directory's file system has less free space
// than the run needs, or "".
std::string disk_space_problem(const GridSettings& s, int spline_border,
                               bool pass_work_files = true);

}  // namespace kelvane
