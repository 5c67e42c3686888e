// One run of kelvane, from the command line to the hand-off to kelmesh.
#pragma once

#include "input/contour_files.h"
#include "app/command_line.h"
#include "core/grid_settings.h"

namespace kelvane {

// The steps between the opening of the data set and the first key wait:
// the output name and the numbers, the settings summary, the refusal of
// settings and outputs that cannot make a grid, the drift warning, the
// centre, the attribute scan with the Z range line and the screen scale.
// Ends the run on a refusal.
GridSettings read_run_settings(const Arguments& args, GridOptions& values, ContourFileSet& files);

// Runs the whole sequence and returns the process exit status; failures on
// the way end the run by unwinding with RunEnd. When the user accepts the
// hand-off, kelmesh replaces this process.
int run_main(int argc, char** argv);

}  // namespace kelvane
