// One run of kelvane, from the command line to the hand-off to kelmesh.
#pragma once

#include "app/command_line.h"
#include "app/grid_job.h"
#include "app/run_file_request.h"
#include "core/grid_settings.h"
#include "display/display.h"
#include "input/contour_files.h"
#include "pipeline/engine.h"

namespace kelvane {

// The steps between the opening of the data set and the first key wait:
// the settings summary and the warnings of the command line c, its first
// refusal or too little disk space (an Error of kind settings), the drift
// warning, and the attribute scan with the Z range line. options: from
// run_options_of(c), given the attribute step. The run's plan is made here,
// once (plan_from_environment), before the refusals.
GridSettings read_run_settings(const CommandLine& c, RunOptions& options, ContourFileSet& files,
                               RunPlan& plan);

// The plan of the run from the environment: KELVANE_THREADS (held at the
// machine's cores, with a note on standard error), KELVANE_MEMORY_BUDGET,
// KELVANE_SEARCH and KELVANE_NODE_BUFFER.
RunPlan plan_from_environment(const GridSettings& s);

// Claims every file the run will write (kelvane/run_files.h, with the request
// of app/run_file_request.h), before its first key wait; a file that cannot
// be claimed is an Error naming it.
RunFiles claim_run_files(const RunOptions& options, const RunPlan& plan,
                         const ContourFileSet& files);

// The gridding job after the first key wait, shared by the program and the
// whole-run fuzz target: the progress view, the passes and the combination,
// the view's end and key wait, the run report, the outputs' labels and their
// move into place, drawn on display (started once before). A failure is an
// Error; the pass work files and the unfinished outputs are gone either way,
// and the earlier outputs stay.
void run_job(Display& display, const GridSettings& s, const RunOptions& options,
             const RunPlan& plan, ContourFileSet& files, RunFiles&& claimed);

// Runs the whole sequence and returns the process exit status. When the user
// accepts the hand-off, kelmesh replaces this process.
int run_main(int argc, char** argv);

}  // namespace kelvane
